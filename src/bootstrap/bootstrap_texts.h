// The engine's texts live in texts/bootstrap_texts.h, below every subsystem that
// shows them; this name is kept so that code written against it still builds.
#pragma once

#include "texts/bootstrap_texts.h"
