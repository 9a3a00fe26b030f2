#include "EditorWindow.hpp"

#include "EditorLayout.hpp"

using namespace tavelin;
using namespace tavelin::window_test;

TEST_F(EditorWindowTest, Explore)
{
    saveScreenshot("explore-900");
    resize(1080, 780);
    saveScreenshot("explore-1080");
}
