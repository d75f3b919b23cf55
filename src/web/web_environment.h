#pragma once

// Settings the browser engine reads when it starts; call before the application object exists.
// Chromium refuses its sandbox as root: only then it runs without one. The browser draws in
// software: the main window holds native child windows (the probe's panel), which a window
// composed on the GPU leaves black.
void prepareWebEngineEnvironment();
