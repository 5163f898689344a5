// The bar and meter are drawn on a terminal only: never into a pipe, a file
// or /dev/null, where the sequences would be stored as text.
#include "platform/console/console.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qz::console {
namespace {

TEST(DrawsInPlace, OnlyOnATerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::FILE* terminal = fdopen(slave, "w");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::FILE* pipe = fdopen(ends[1], "w");
  std::FILE* file = std::tmpfile();
  std::FILE* null = std::fopen("/dev/null", "w");
  ASSERT_TRUE(terminal && pipe && file && null);

  EXPECT_TRUE(DrawsInPlace(terminal));
  EXPECT_FALSE(DrawsInPlace(pipe));
  EXPECT_FALSE(DrawsInPlace(file));
  EXPECT_FALSE(DrawsInPlace(null));

  for (std::FILE* f : {terminal, pipe, file, null}) std::fclose(f);
  close(master);
  close(ends[0]);
}

}  // namespace
}  // namespace qz::console
