#pragma once

// The host program: the application, its window with the library's screens and the version
// channel; returns when the window has closed. Development hosts (tests/) run the same after
// setting up the library for their sandbox.
int runHost(int argc, char **argv);
