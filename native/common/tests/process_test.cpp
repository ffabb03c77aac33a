/*
 * Tests starting, reading, stopping and dropping real child processes, mostly through sh. Where a
 * process outlives the handle that led to it, its pid is sent through a pipe, picked up by
 * read_pid and followed with gone. gone looks in /proc, so these tests need Linux.
 */
#include "common/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "common/files.hpp"
#include "common/testing/temp_dir.hpp"

namespace pravelin {
namespace {

using namespace std::chrono_literals;

// True once `pid` is gone (a zombie counts as gone), waiting up to 5 s for
// the kernel and init to finish with it.
bool gone(pid_t pid) {
  // 500 rounds of 10 ms make up the 5 s. The state letter follows the command name, which stands
  // in parentheses, so ") Z " marks a zombie.
  for (int i = 0; i < 500; ++i) {
    auto stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    if (!stat || stat->find(") Z ") != std::string::npos) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Reads one byte at a time so that nothing after the newline is taken from the pipe. Gives -1 when
// the pipe ends without any text.
pid_t read_pid(Fd& fd) {
  std::string text;
  char c = 0;
  while (::read(fd.get(), &c, 1) == 1 && c != '\n') text += c;
  return text.empty() ? -1 : std::stoi(text);
}

TEST(Child, ReadsBothLargeOutputsTogetherAndGivesTheStatus) {
  // Either stream alone is well past a pipe's 64 KiB: reading one to its end
  // before the other deadlocks.
  auto finished =
      run(Command({"sh", "-c",
                   "head -c 300000 /dev/zero | tr '\\0' e >&2; head -c 200000 /dev/zero; "
                   "exit 3"}));
  ASSERT_TRUE(finished) << finished.error();
  EXPECT_EQ(finished->out.size(), 200000U);
  EXPECT_EQ(finished->err.size(), 300000U);
  EXPECT_FALSE(finished->succeeded());
  EXPECT_EQ(status_text(finished->status), "saiu com o código 3");
}

TEST(Child, StartsInItsFolderWithItsEnvironmentAndFiles) {
  testing::TempDir dir;
  Command command{{"sh", "-c", "pwd; echo \"$ONLY\" >&2; cat"}};
  // This replaces the inherited environment entirely, so PATH has to be listed for the shell to
  // find cat.
  command.environment = std::vector<std::string>{"ONLY=isto", "PATH=/usr/bin:/bin"};
  command.folder = dir.path();
  command.error = Stream::file;
  command.error_file = dir.path() / "err.log";
  auto finished = run(command);  // run() pipes both outputs
  ASSERT_TRUE(finished) << finished.error();
  EXPECT_EQ(finished->out, dir.path().string() + "\n");  // input is /dev/null: cat ends
  EXPECT_EQ(finished->err, "isto\n");

  // Started directly, the command keeps its error file, which run had replaced with a pipe.
  command.output = Stream::null;
  auto child = Child::start(command);
  ASSERT_TRUE(child) << child.error();
  // Stream::null gives the owner no end to read from.
  EXPECT_FALSE(child->output());
  EXPECT_EQ(child->wait(), 0);
  EXPECT_EQ(*read_file(dir.path() / "err.log"), "isto\n");
}

TEST(Child, AProgramThatCannotRunFailsAtStartWithTheReason) {
  testing::TempDir dir;
  const auto plain = (dir.path() / "plain").string();  // not executable
  ASSERT_TRUE(write_file_atomic(plain, "#!/bin/sh\n"));
  Command elsewhere({"true"});
  elsewhere.folder = "/nao/existe";
  const struct {
    Command command;
    int error;
  } cases[] = {
      {Command({"/nao/existe/programa"}), ENOENT},
      {Command({"programa-que-nao-existe-em-lugar-algum"}), ENOENT},
      {Command({plain}), EACCES},
      {elsewhere, ENOENT},  // its folder is missing
  };
  for (const auto& c : cases) {
    // Cleared so that the value checked below comes from this start.
    errno = 0;
    auto child = Child::start(c.command);
    ASSERT_FALSE(child) << c.command.args[0];
    EXPECT_EQ(errno, c.error) << c.command.args[0];
    EXPECT_TRUE(child.error().starts_with("não foi possível iniciar " + c.command.args[0] + ": "))
        << child.error();
  }
}

TEST(Child, DroppingTheOwnerEndsTheChildAndItsGroup) {
  // The shell prints the pid of its background sleep, a grandchild that would live on if only the
  // shell were killed.
  Command command{{"sh", "-c", "sleep 100 & echo $!; wait"}};
  command.own_group = true;
  command.error = Stream::inherit;
  pid_t leader = -1;
  pid_t sleeper = -1;
  {
    auto child = Child::start(command);
    ASSERT_TRUE(child) << child.error();
    leader = child->pid();
    sleeper = read_pid(child->output());
    ASSERT_GT(sleeper, 0);
  }
  EXPECT_TRUE(gone(leader));
  EXPECT_TRUE(gone(sleeper));

  // Stopping: SIGTERM reaches the whole group first.
  auto child = Child::start(command);
  ASSERT_TRUE(child) << child.error();
  sleeper = read_pid(child->output());
  const int status = child->stop(5s);
  // Death by SIGTERM shows that the child went within the grace time, without needing SIGKILL.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status_text(status);
  EXPECT_FALSE(child->running());
  EXPECT_TRUE(gone(sleeper));
}

TEST(Child, DiesWithTheProgramThatStartedItEvenOnSigkill) {
  auto pipe = make_pipe();
  ASSERT_TRUE(pipe);
  // A process in between owns the child and dies by SIGKILL, so its destructors do not run. Only
  // the parent-death signal set in become can then end the sleep.
  const pid_t owner = ::fork();
  if (owner == 0) {
    auto child = Child::start(Command({"sleep", "100"}));
    if (!child) ::_exit(1);
    const std::string line = std::to_string(child->pid()) + "\n";
    [[maybe_unused]] const auto n = ::write(pipe->write.get(), line.data(), line.size());
    ::pause();
    ::_exit(0);
  }
  // With this copy closed, read_pid sees end of file and does not hang if the owner exits without
  // writing a pid.
  pipe->write.reset();
  const pid_t sleeper = read_pid(pipe->read);
  ASSERT_GT(sleeper, 0);
  ::kill(owner, SIGKILL);
  ::waitpid(owner, nullptr, 0);
  EXPECT_TRUE(gone(sleeper));
}

}  // namespace
}  // namespace pravelin
