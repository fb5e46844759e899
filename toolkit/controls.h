#pragma once
// The control vocabulary the form is written in, on top of Qt Widgets: one header for the
// form's code, which uses every kind. Each family lives in a file pair of its own.

#include "bevel.h"
#include "button.h"
#include "control.h"
#include "focusring.h"
#include "graphiccontrol.h"
#include "image.h"
#include "label.h"
#include "memo.h"
#include "wincontrol.h"
