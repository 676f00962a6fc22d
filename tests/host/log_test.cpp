// The log writer: the "[HH:MM:SS] message" form, the cut at 2047 bytes, flushing after every
// line and emptying the file when it is opened.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "host/log.h"

namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Log, LineFormatCutFlushAndTruncation) {
    char templ[] = "/tmp/aw_log_XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    std::string path = std::string(templ) + "/frontend.log";
    std::ofstream(path) << "left from an earlier run\n";

    ASSERT_TRUE(log_open(path.c_str()));
    log_line("ROM %s rejected: %s", "a.zip", "bad");
    std::string text = read_text(path); // visible before the file is closed
    ASSERT_EQ(text.size(), 11u + 24u);
    EXPECT_EQ(text[0], '[');
    EXPECT_EQ(text[3], ':');
    EXPECT_EQ(text[6], ':');
    EXPECT_EQ(text.substr(9), "] ROM a.zip rejected: bad\n");

    std::string big(5000, 'x');
    log_line("%s", big.c_str());
    // A character that would be cut in half at the limit is left out whole.
    log_line("%s\xC3\xA9", std::string(2046, 'y').c_str());
    log_close();
    text = read_text(path);
    size_t second = text.find('\n') + 1;
    size_t third = text.find('\n', second) + 1;
    EXPECT_EQ(text.substr(second + 11, third - second - 11), std::string(2047, 'x') + "\n");
    EXPECT_EQ(text.substr(third + 11), std::string(2046, 'y') + "\n");
    EXPECT_EQ(text.find("earlier run"), std::string::npos);

    log_line("after close goes to standard error only");
    EXPECT_EQ(read_text(path), text);
    EXPECT_FALSE(log_open((std::string(templ) + "/no/such/folder/x.log").c_str()));
    std::remove(path.c_str());
    ::rmdir(templ);
}

} // namespace
