// Replays every committed corpus file through its harness's entry point, so that the seeds and
// the reproducers of faults found by fuzzing run in every build, without clang or libFuzzer.
#include "FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>

namespace {

// Set before each run, since the failure handler receives only the check's text and place, not the
// input's name.
std::string currentInput;

// Records a non-fatal failure and returns, so the remaining files still replay; with no handler
// set, fuzzFailure() would abort the whole test program.
void recordFailure(const char* what, const char* file, int line)
{
    ADD_FAILURE_AT(file, line) << "property broken: " << what << " (input " << currentInput << ")";
}

QDir corpusRoot()
{
    return QDir(QStringLiteral(FRAMBLY_FUZZ_CORPUS_DIR));
}

class FuzzCorpus : public ::testing::TestWithParam<FuzzTarget>
{
};

} // namespace

TEST_P(FuzzCorpus, EveryFileReplays)
{
    const FuzzTarget& target = GetParam();
    const QDir dir(corpusRoot().filePath(QString::fromLatin1(target.name)));
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    // A missing folder also gives an empty list, so a harness without seeds fails here instead of
    // passing with nothing run.
    ASSERT_FALSE(files.isEmpty()) << "no corpus for " << target.name;
    setFuzzFailureHandler(recordFailure);
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << info.filePath().toStdString();
        const QByteArray data = file.readAll();
        currentInput = info.fileName().toStdString();
        target.run(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    }
    setFuzzFailureHandler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzCorpus, ::testing::ValuesIn(fuzzTargets()),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 // Test names may not contain dashes, so "path-data" becomes
                                 // "pathdata"; two harness names differing only in dashes would
                                 // clash.
                                 if (*c != '-')
                                     name += *c;
                             }
                             return name;
                         });

// Every corpus folder belongs to a harness.
TEST(FuzzCorpusFolders, EachNamesAHarness)
{
    // The reverse of the test above: that one starts from the harnesses, so it would never visit a
    // folder whose name matches none.
    for (const QString& folder : corpusRoot().entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_NE(fuzzTarget(folder.toLatin1().constData()), nullptr) << folder.toStdString();
}
