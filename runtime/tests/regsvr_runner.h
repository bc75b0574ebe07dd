// Runs the built regsvr as a child process and collects what it printed.
#ifndef AUTOMATION_TESTS_REGSVR_RUNNER_H_
#define AUTOMATION_TESTS_REGSVR_RUNNER_H_

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace automation::testing {

struct Outcome {
  int status;  // the exit status, -1 when it did not exit
  std::string out, err;
};

// Its standard output and error go to files in `scratch`; `cwd`, when
// given, is the folder it runs in.
inline Outcome Regsvr(const std::string& scratch, std::vector<std::string> args,
                      const std::string& cwd = "") {
  const std::string out = scratch + "/stdout", err = scratch + "/stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(REGSVR_PATH)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(REGSVR_PATH, argv.data());
    _exit(127);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out).value_or(""),
          ReadFile(err).value_or("")};
}

}  // namespace automation::testing

#endif  // AUTOMATION_TESTS_REGSVR_RUNNER_H_
