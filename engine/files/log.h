#pragma once

// A text log kept whole in memory and written out whole after every line (CR LF line ends), so
// that the file always holds exactly the lines of the current run.
struct t_log {
  char* buffer = nullptr;  // tracked block "buffer log"; null until the first line
  int capacity = 0;
  int length = 0;          // bytes of text, terminator not counted

  t_log() = default;
  ~t_log() { release(); }
  t_log(const t_log&) = delete;
  t_log& operator=(const t_log&) = delete;

  void release();
  // Appends text and CR LF, then rewrites fileName (placed through the application-data rule
  // with subFolder). A failed write is not reported: the next line writes everything again.
  void add(const char* text, const char* fileName, const char* subFolder);
};

// The start-up logs: "log_initGame.txt" and "log_params.txt".
extern t_log logInitGame;
extern t_log logParams;
