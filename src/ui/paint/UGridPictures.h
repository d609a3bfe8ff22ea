#pragma once
// The pictures the quote board and the grids draw, shipped as resources:
// "chart", "tick_up", "tick_down", "ARROW_UP3", "ARROW_DOWN3".
#include <QImage>

QImage GridPicture(const char* name);
