#pragma once

// All actions of the engine.
#include "engine/action/Action.h"
#include "engine/action/ActionAnimate.h"
#include "engine/action/ActionAppearance.h"
#include "engine/action/ActionCamera.h"
#include "engine/action/ActionComposite.h"
#include "engine/action/ActionEase.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionManager.h"
#include "engine/action/ActionPath.h"
#include "engine/action/ActionProgress.h"
#include "engine/action/ActionTargets.h"
#include "engine/action/ActionTransform.h"
#include "engine/action/TweenFunction.h"
