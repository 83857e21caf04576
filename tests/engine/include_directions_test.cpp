/* The lines between the parts of the tree, read from the #include lines of
 * src/: the engine knows nothing of the game, the game reaches the engine
 * through its faces and device headers, the editor draws with the UI and
 * the renderers but never with components, and the server and client sides
 * stay apart. A quoted include is found beside its file first, then under
 * src/, as the compiler finds it; system headers are not looked at. */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct INCLUDE
{
	std::string from; /* relative to src/ */
	std::string to;
	int line;
};

const fs::path source_root = fs::path(PELLUMBRA_SOURCE_DIR) / "src";

std::string src_relative(const fs::path &p)
{
	return fs::relative(fs::weakly_canonical(p), fs::weakly_canonical(source_root)).generic_string();
}

std::vector<INCLUDE> project_includes()
{
	static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
	std::vector<INCLUDE> found;
	for(const auto &entry : fs::recursive_directory_iterator(source_root))
	{
		std::string ext = entry.path().extension().string();
		if(!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
			continue;
		std::ifstream in(entry.path());
		std::string text;
		for(int line = 1; std::getline(in, text); line++)
		{
			std::smatch m;
			if(!std::regex_search(text, m, directive))
				continue;
			fs::path beside = entry.path().parent_path() / m[2].str();
			fs::path under_src = source_root / m[2].str();
			fs::path target;
			if(m[1] == "\"" && fs::exists(beside))
				target = beside;
			else if(fs::exists(under_src))
				target = under_src;
			else
				continue;
			found.push_back({src_relative(entry.path()), src_relative(target), line});
		}
	}
	return found;
}

struct RULE
{
	const char *what;
	const char *from;
	const char *to;
};

/* Each rule forbids includes of files matching `to` from files matching
 * `from`. */
const RULE rules[] = {
	{"the platform layer stands alone", "^base/", "^(engine|game)/"},
	{"the engine never includes the game", "^engine/", "^game/"},
	{"the shared engine and game model hold no program's side", "^(engine|game)/[^/]+\\.cpp$",
		"^(engine|game)/(client|server|editor)/"},
	{"game code uses the engine's faces, never its internals", "^game/", "^engine/(client/ec_|server/es_)"},
	{"the editor uses the UI and renderers, never components", "^game/editor/", "^game/client/components/"},
	{"the server side never includes the client side", "^(engine|game)/server/", "^(engine|game)/(client|editor)/"},
	{"the client side never includes the server side", "^(engine|game)/(client|editor)/", "^(engine|game)/server/"},
};

/* The engine's one use of the game: the map module checks the map records
 * it hands the game, and says so in its header. */
const INCLUDE exception = {"engine/map.cpp", "game/mapitems.h", 0};

TEST(IncludeDirections, NoPartIncludesAcrossItsLine)
{
	std::vector<INCLUDE> includes = project_includes();
	/* the scan saw the tree, quoted includes by their bare names too */
	ASSERT_GT(includes.size(), 300u);
	bool quoted_seen = false;
	for(const INCLUDE &inc : includes)
		quoted_seen |= inc.from == "engine/server/es_server.cpp" && inc.to == "engine/server/es_server.h";
	ASSERT_TRUE(quoted_seen);
	for(const RULE &rule : rules)
	{
		std::regex from(rule.from), to(rule.to);
		for(const INCLUDE &inc : includes)
		{
			if(inc.from == exception.from && inc.to == exception.to)
				continue;
			EXPECT_FALSE(std::regex_search(inc.from, from) && std::regex_search(inc.to, to))
				<< rule.what << ": src/" << inc.from << ":" << inc.line << " includes " << inc.to;
		}
	}
}

TEST(IncludeDirections, TheEnginesOneExceptionIsStatedInItsHeader)
{
	std::ifstream in(source_root / "engine/map.h");
	std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_NE(header.find(exception.to), std::string::npos) << "engine/map.h must say why it includes " << exception.to;
}

}
