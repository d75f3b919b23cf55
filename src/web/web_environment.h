#pragma once

// Chromium refuses to start its sandbox as root: only then the web engine is told to run without
// it. Call before the application object is created.
void prepareWebEngineEnvironment();
