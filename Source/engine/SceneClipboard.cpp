/*
 * Defines the one clipboard object that the header declares extern.
 */
#include "engine/PatternScene.h"

SceneClipboard sSceneClipboard;
