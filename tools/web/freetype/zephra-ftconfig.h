/* Forced into every FreeType source of the browser build (tools/web-deps.sh):
 * the modules it links are the ones zephra-ftmodule.h lists, with the
 * options of zephra-ftoption.h. */
#define FT_CONFIG_MODULES_H "zephra-ftmodule.h"
#define FT_CONFIG_OPTIONS_H "zephra-ftoption.h"
