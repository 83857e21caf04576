/*
 * Writes text to a temporary file and reads it back through LINE_READER, to pin down where lines
 * end and what becomes of long ones. Both tests go through read_lines, which drives either the
 * plain getter, where a long line comes in pieces, or the cutting one, which drops the excess and
 * reports its size.
 */
#include "engine_test_util.h"

#include <engine/linereader.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

static std::vector<std::string> read_lines(const std::string &content, bool cut, std::vector<int> *discarded = nullptr)
{
	TEMP_DIR dir;
	dir.write("f.txt", content);
	FILE_HANDLE file = io_open(dir.file("f.txt").c_str(), FILE_READ);
	EXPECT_TRUE(file);
	LINE_READER lr;
	linereader_init(&lr, file);
	std::vector<std::string> lines;
	char *line;
	int dropped = 0;
	while((line = cut ? linereader_get_cut(&lr, &dropped) : linereader_get(&lr)))
	{
		// `dropped` is not reset between calls, so the 0 expected after a 5000 shows that the
		// getter writes it for each line.
		lines.push_back(line);
		if(discarded)
			discarded->push_back(dropped);
	}
	io_close(file);
	return lines;
}

TEST(Linereader, LineEnds)
{
	using V = std::vector<std::string>;
	// "\r" and "\n" each end a line, so "\r\n" leaves an empty one between. An end at the very end
	// of the file opens no further line.
	EXPECT_EQ(read_lines("a\r\nb", false), (V{"a", "", "b"}));
	EXPECT_EQ(read_lines("a\nb\n", false), (V{"a", "b"}));
	EXPECT_EQ(read_lines("a\rb\r\r", false), (V{"a", "b", ""}));
	EXPECT_EQ(read_lines("", false), V{});
	EXPECT_EQ(read_lines("\n", false), V{""});
	EXPECT_EQ(read_lines("last", false), V{"last"});

	/* lines across buffer refills keep their bytes */
	std::string many;
	V expected;
	for(int i = 0; i < 3000; i++)
	{
		expected.push_back(std::string(i % 37, 'a' + i % 26) + std::to_string(i));
		many += expected.back() + "\n";
	}
	EXPECT_EQ(read_lines(many, false), expected);
}

TEST(Linereader, LongLines)
{
	std::string big = std::string(4096, 'x') + std::string(5000, 'y') + "\nnext\n";
	/* pieces of 4096 */
	std::vector<std::string> pieces = read_lines(big, false);
	// 4096 + 5000 = 9096 characters make pieces of 4096, 4096 and 904, then "next".
	ASSERT_EQ(pieces.size(), 4u);
	EXPECT_EQ(pieces[0], std::string(4096, 'x'));
	EXPECT_EQ(pieces[1], std::string(4096, 'y'));
	EXPECT_EQ(pieces[2], std::string(904, 'y'));
	EXPECT_EQ(pieces[3], "next");

	/* cut: the first 4096 only, the rest counted */
	std::vector<int> dropped;
	std::vector<std::string> cut = read_lines(big, true, &dropped);
	EXPECT_EQ(cut, (std::vector<std::string>{std::string(4096, 'x'), "next"}));
	EXPECT_EQ(dropped, (std::vector<int>{5000, 0}));

	/* exactly 4096 characters lose nothing; nor does a long last line
	 * without a line end lose its head */
	dropped.clear();
	cut = read_lines(std::string(4096, 'z') + "\n" + std::string(4100, 'w'), true, &dropped);
	EXPECT_EQ(cut, (std::vector<std::string>{std::string(4096, 'z'), std::string(4096, 'w')}));
	EXPECT_EQ(dropped, (std::vector<int>{0, 4}));
}
