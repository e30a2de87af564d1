#pragma once

namespace vornalis {

// The texts only the window shows: its status bar and its folder dialogs'
// titles. The run's own texts, which the command line shows too, are in
// run/JoinRun.h.
inline constexpr const char* kWorkingStatusText = "処理中";
inline constexpr const char* kFinishedStatusText = "処理完了！";
inline constexpr const char* kChooseSourceTitle = "元フォルダの選択";
inline constexpr const char* kChooseDestTitle = "先フォルダの選択";

} // namespace vornalis
