#include <gtest/gtest.h>

#include "TestScene.h"
#include "sprites/U_Sprite.h"

TEST(Sprite, Placeholder) { TestScene scene; scene.NewEngine(); SUCCEED(); }
