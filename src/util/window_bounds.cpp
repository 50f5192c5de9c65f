#include "util/window_bounds.h"

TWindowBounds SavedMainBounds;
