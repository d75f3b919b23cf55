#pragma once

struct AppContext;

// Gives "选择文件导入节目源" and "手动添加节目源(支持批量)" their commands and makes files dropped on
// the main window reach the import.
void registerImportCommands(AppContext &context);
