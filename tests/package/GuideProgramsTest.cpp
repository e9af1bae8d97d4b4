// The complete programs of the user's guide (its C++ blocks with a main), each built against
// the installed package with the guide's own project file, the first also with the guide's
// pkg-config command line, and run in a folder of its own: the output is the one the guide
// shows in the next text block. The date and time of a run, and the CR LF of the files a
// program prints, are the only differences allowed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TBlock {
  std::string Language;
  std::string Text;
};

// The fenced blocks of a Markdown text, in order.
std::vector<TBlock> FencedBlocks(const std::string& AText) {
  std::vector<TBlock> blocks;
  std::istringstream lines(AText);
  TBlock* open = nullptr;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("```")) {
      if (open) {
        open = nullptr;
      } else {
        blocks.push_back({line.substr(3), {}});
        open = &blocks.back();
      }
    } else if (open) {
      open->Text += line + "\n";
    }
  }
  return blocks;
}

const TBlock* FirstBlock(const std::vector<TBlock>& ABlocks, const std::string& ALanguage, const std::string& AHolding) {
  for (const TBlock& block : ABlocks)
    if (block.Language == ALanguage && block.Text.find(AHolding) != std::string::npos) return &block;
  return nullptr;
}

struct TProgram {
  std::string Source;
  std::string Output;
};

// Each C++ block with a main, and the first text block after it.
std::vector<TProgram> Programs(const std::vector<TBlock>& ABlocks) {
  std::vector<TProgram> programs;
  for (size_t i = 0; i < ABlocks.size(); ++i) {
    if (ABlocks[i].Language != "cpp" || ABlocks[i].Text.find("int main(") == std::string::npos) continue;
    size_t output = i + 1;
    while (output < ABlocks.size() && ABlocks[output].Language != "text") ++output;
    programs.push_back({ABlocks[i].Text, output < ABlocks.size() ? ABlocks[output].Text : "(no output shown)"});
  }
  return programs;
}

std::string Contents(const fs::path& AFile) {
  std::ifstream file(AFile, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void Write(const fs::path& AFile, const std::string& AText) { std::ofstream(AFile, std::ios::binary) << AText; }

struct TRun {
  int Status;
  std::string Output;
};

// A shell command with its standard output and error stream.
TRun Shell(const std::string& ACommand) {
  FILE* child = ::popen((ACommand + " 2>&1").c_str(), "r");
  if (!child) return {-1, "cannot start: " + ACommand};
  std::string output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;) output.append(buffer, n);
  const int status = ::pclose(child);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string Quoted(const fs::path& APath) { return "'" + APath.string() + "'"; }

// What may differ from run to run: the date and time, and the line ends of a printed file.
std::string Comparable(std::string AText) {
  AText = std::regex_replace(AText, std::regex("\r\n"), "\n");
  return std::regex_replace(AText, std::regex(R"(\d\d/\d\d/\d\d\d\d \d\d:\d\d:\d\d)"), "<date and time>");
}

class GuidePrograms : public testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(QUV_GUIDE_WORK);
    Blocks = FencedBlocks(Contents(QUV_GUIDE));
  }

  // Runs the program built in AFolder as the guide's project names it, in a folder of its own
  // that is also its home and documents folder, and compares its output with AExpected.
  void ExpectOutput(const fs::path& AProgram, const std::string& AExpected) {
    const fs::path folder = AProgram.parent_path() / "run";
    fs::create_directories(folder);
    const std::string home = Quoted(folder);
    const TRun run = Shell("cd " + home + " && env HOME=" + home + " XDG_DOCUMENTS_DIR=" + home +
                         " QUV_REGISTRY_DIR=" + home + " " + Quoted(AProgram));
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(Comparable(run.Output), Comparable(AExpected));
  }

  std::vector<TBlock> Blocks;
};

TEST_F(GuidePrograms, BuildAgainstTheInstalledPackageAndPrintWhatTheGuideShows) {
  const TBlock* project = FirstBlock(Blocks, "cmake", "find_package(QUVLogging");
  const TBlock* pkgConfig = FirstBlock(Blocks, "sh", "pkg-config --cflags --libs LogCorePkg");
  ASSERT_NE(project, nullptr) << "the guide shows no project file";
  ASSERT_NE(pkgConfig, nullptr) << "the guide shows no pkg-config command";
  const std::vector<TProgram> programs = Programs(Blocks);
  ASSERT_FALSE(programs.empty()) << "the guide shows no complete program";
  const std::string flags = QUV_HOST_FLAGS;
  for (size_t i = 0; i < programs.size(); ++i) {
    const TProgram& program = programs[i];
    SCOPED_TRACE(program.Source.substr(0, program.Source.find('\n')));
    const fs::path folder = fs::path(QUV_GUIDE_WORK) / std::to_string(i);
    fs::create_directories(folder);
    Write(folder / "CMakeLists.txt", project->Text);
    Write(folder / "main.cpp", program.Source);
    const TRun configure = Shell(std::string(QUV_CMAKE) + " -S " + Quoted(folder) + " -B " + Quoted(folder / "build") +
                               " -G Ninja -DCMAKE_PREFIX_PATH=" + Quoted(QUV_PACKAGE_PREFIX) + " '-DCMAKE_CXX_FLAGS=" +
                               flags + "' '-DCMAKE_EXE_LINKER_FLAGS=" + flags + "'");
    ASSERT_EQ(configure.Status, 0) << configure.Output;
    const TRun build = Shell(std::string(QUV_CMAKE) + " --build " + Quoted(folder / "build"));
    ASSERT_EQ(build.Status, 0) << build.Output;
    ExpectOutput(folder / "build" / "MyHost", program.Output);
    if (i > 0) continue;
    // The first program once more, compiled with the guide's pkg-config command.
    const fs::path byPkgConfig = folder / "pkg-config";
    fs::create_directories(byPkgConfig);
    fs::copy_file(folder / "main.cpp", byPkgConfig / "main.cpp");
    const TRun compile = Shell("cd " + Quoted(byPkgConfig) + " && PKG_CONFIG_PATH=" +
                             Quoted(fs::path(QUV_PACKAGE_PREFIX) / QUV_LIBDIR / "pkgconfig") + " && export PKG_CONFIG_PATH && " +
                             pkgConfig->Text.substr(0, pkgConfig->Text.find_last_not_of('\n') + 1) + " " + flags);
    ASSERT_EQ(compile.Status, 0) << compile.Output;
    ExpectOutput(byPkgConfig / "MyHost", program.Output);
  }
}

}  // namespace
