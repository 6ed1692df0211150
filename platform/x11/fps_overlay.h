#pragma once

// -fps: a line in the bottom-left corner of every frame with the frames per
// second and the process's CPU load, drawn over the finished frame just
// before it is swapped, so that the drawing code never knows of it. Off,
// nothing of it touches a frame.
void X11ShowFpsLine(bool shown);
bool X11FpsLineShown();

// Draws the line into the current GL context's back buffer, which is width
// by height pixels; counts one frame.
void X11DrawFpsLine(int width, int height);
