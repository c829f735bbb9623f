/*
 * The FreeType modules the browser build links: the game draws one
 * TrueType font, anti-aliased. FreeType's own list names every font format
 * and renderer it has, and each one listed is linked in; tools/web-deps.sh
 * has FreeType read this list instead (zephra-ftconfig.h). The auto-hinter
 * stays, so that glyphs are hinted as the Linux build hints them.
 */
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
