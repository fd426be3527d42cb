// The file layer: the errno of every failure, the content of every success, and no descriptor
// or temporary file left behind on any path.

#include "platform/fs/atomic_file.h"
#include "platform/fs/file_copy.h"
#include "platform/fs/file_reading.h"
#include "platform/fs/unique_fd.h"
#include "tests/support/descriptors.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::fs {
namespace {

using test_support::openDescriptors;
using test_support::TempDir;

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int openForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Moving hands the descriptor over; it is closed once, when its owner goes, takes another or
// is closed; release gives it up unclosed.
TEST(UniqueFd, ClosesWhatItHoldsOnce) {
  TempDir dir;
  const std::string path = dir.write("f", "x");
  int held = -1;
  {
    UniqueFd fd(openForReading(path));
    ASSERT_TRUE(fd);
    held = fd.get();
    UniqueFd moved(std::move(fd));
    EXPECT_EQ(fd.get(), -1);
    EXPECT_EQ(moved.get(), held);
    EXPECT_TRUE(isOpen(held));
  }
  EXPECT_FALSE(isOpen(held));

  UniqueFd first(openForReading(path));
  UniqueFd second(openForReading(path));
  const int firstFd = first.get();
  const int secondFd = second.get();
  first = std::move(second);
  EXPECT_FALSE(isOpen(firstFd));
  EXPECT_EQ(first.get(), secondFd);

  const int released = first.release();
  EXPECT_EQ(released, secondFd);
  EXPECT_FALSE(first);
  EXPECT_TRUE(isOpen(released));
  first.reset(released);
  EXPECT_EQ(first.close(), 0);
  EXPECT_FALSE(first);
  EXPECT_FALSE(isOpen(released));
  EXPECT_EQ(first.close(), 0);  // nothing held, nothing to report
}

// A regular file reads whole; anything else fails with the errno of the step, and no
// descriptor stays open either way.
TEST(FileReading, ReadsRegularFilesWholeOrGivesTheErrno) {
  TempDir dir;
  const std::string large(200'000, 'x');
  const std::string file = dir.write("file.xml", "<r/>");
  dir.write("empty.xml", "");
  dir.write("large.xml", large);
  dir.folder("folder");
  ASSERT_EQ(::mkfifo(dir.pathOf("fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    int err;
    std::string bytes;
  } cases[] = {
      {"regular", file, 0, "<r/>"},
      {"empty", dir.pathOf("empty.xml"), 0, ""},
      {"large", dir.pathOf("large.xml"), 0, large},
      {"missing", dir.pathOf("missing.xml"), ENOENT, ""},
      {"empty path", "", ENOENT, ""},
      {"folder", dir.pathOf("folder"), EISDIR, ""},
      {"pipe, opened without waiting for a writer", dir.pathOf("fifo"), EINVAL, ""},
      {"below a file", file + "/x", ENOTDIR, ""},
  };
  const std::vector<int> before = openDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = "left over";
    EXPECT_EQ(readFileBytes(c.path, bytes), c.err);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(openDescriptors(), before);

    UniqueFd fd(openForReading(file));
    const int earlier = fd.get();
    EXPECT_EQ(openRegularFile(c.path, fd), c.err);
    EXPECT_EQ(static_cast<bool>(fd), c.err == 0);
    if (c.err != 0) {
      EXPECT_FALSE(isOpen(earlier));  // what it held before is closed
    }
  }
  EXPECT_EQ(openDescriptors(), before);
}

// readToEnd reads from where the file stands, and grows its room past the first guess for
// content whose size is not known beforehand.
TEST(FileReading, ReadsToTheEndFromWhereItStands) {
  TempDir dir;
  UniqueFd file(openForReading(dir.write("f", "0123456789")));
  ASSERT_EQ(::lseek(file.get(), 4, SEEK_SET), 4);
  std::string bytes;
  EXPECT_EQ(readToEnd(file.get(), bytes), 0);
  EXPECT_EQ(bytes, "456789");

  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  std::string content;
  for (int i = 0; content.size() < 200'000; ++i) content += std::to_string(i) + ' ';
  ASSERT_GE(::fcntl(writeEnd.get(), F_SETPIPE_SZ, 1 << 18), static_cast<int>(content.size()));
  ASSERT_EQ(::write(writeEnd.get(), content.data(), content.size()),
            static_cast<ssize_t>(content.size()));
  writeEnd.reset();
  EXPECT_EQ(readToEnd(readEnd.get(), bytes), 0);
  EXPECT_EQ(bytes, content);

  UniqueFd closed(openForReading(dir.pathOf("f")));
  const int stale = closed.get();
  closed.reset();
  EXPECT_EQ(readToEnd(stale, bytes), EBADF);
  EXPECT_EQ(bytes, "");
}

// A write replaces the target and keeps its mode; a write that fails leaves the folder as it
// was, without a temporary file, and no descriptor stays open.
TEST(AtomicFile, ReplacesTheTargetOrLeavesNothingBehind) {
  TempDir dir;
  const std::string target = dir.write("t.xml", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  dir.folder("folder");
  const std::vector<int> before = openDescriptors();

  EXPECT_EQ(writeFileAtomically(target, "new"), 0);
  std::string bytes;
  ASSERT_EQ(readFileBytes(target, bytes), 0);
  EXPECT_EQ(bytes, "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  struct Case {
    const char* name;
    std::string path;
    int err;
  } cases[] = {
      {"a folder in the way", dir.pathOf("folder"), EISDIR},
      {"no name", dir.slashed(), EISDIR},
      {"no such folder", dir.pathOf("missing/t.xml"), ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(writeFileAtomically(c.path, "x"), c.err);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"folder", "t.xml"}));
    EXPECT_TRUE(namesIn(dir.pathOf("folder")).empty());
    EXPECT_EQ(openDescriptors(), before);
  }
  ASSERT_EQ(readFileBytes(target, bytes), 0);
  EXPECT_EQ(bytes, "new");
}

std::string readFileOrEmpty(const std::string& path) {
  std::string bytes;
  return readFileBytes(path, bytes) == 0 ? bytes : std::string();
}

// A whole file written, or copied from another: the content exactly, a longer file before it
// emptied first, nothing made when the source is missing, the errno of a missing folder.
TEST(FileCopy, WritesAndCopiesWholeFiles) {
  TempDir dir;
  const std::string target = dir.pathOf("t");
  dir.write("t", std::string(100, 'x'));
  EXPECT_EQ(writeWholeFile(target, std::string_view("<a>\0</a>", 8)), 0);
  EXPECT_EQ(readFileOrEmpty(target), std::string("<a>\0</a>", 8));
  const std::string large(3 << 20, 'y');
  const std::string source = dir.write("s", large);
  EXPECT_EQ(copyFileContent(source, target), 0);
  EXPECT_EQ(readFileOrEmpty(target), large);
  EXPECT_EQ(copyFileContent(dir.write("e", ""), target), 0);
  EXPECT_EQ(readFileOrEmpty(target), "");
  EXPECT_EQ(copyFileContent(dir.pathOf("missing"), dir.pathOf("u")), ENOENT);
  EXPECT_FALSE(std::filesystem::exists(dir.pathOf("u")));
  EXPECT_EQ(copyFileContent(source, dir.pathOf("no/u")), ENOENT);
  EXPECT_EQ(writeWholeFile(dir.pathOf("no/u"), "x"), ENOENT);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"e", "s", "t"}));
}

// A target that exists is written over in place, the same file afterwards, cut to the new
// content whether that is shorter or longer than the old one.
TEST(FileCopy, WritesOverAnExistingTargetInPlace) {
  TempDir dir;
  const std::string target = dir.write("t", std::string(5000, 'x'));
  auto inode = [&target] {
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  const ino_t before = inode();
  ASSERT_NE(before, ino_t{0});
  EXPECT_EQ(writeWholeFile(target, "short"), 0);
  EXPECT_EQ(readFileOrEmpty(target), "short");
  EXPECT_EQ(copyFileContent(dir.write("s", "longer content"), target), 0);
  EXPECT_EQ(readFileOrEmpty(target), "longer content");
  EXPECT_EQ(copyFileContent(dir.write("e", ""), target), 0);
  EXPECT_EQ(readFileOrEmpty(target), "");
  EXPECT_EQ(inode(), before);
}

}  // namespace
}  // namespace ostrel::fs
