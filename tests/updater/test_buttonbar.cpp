#include "base/atomicfile.h"
#include "base/errors.h"
#include "updater/buttonbar.h"
#include "updaterfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace trov;
using namespace trov::test;

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

void SetTime(const QString& path, const QDateTime& time) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

class ButtonBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        install = dir.path() + QStringLiteral("/fp/Wayfolio/");
        bar = dir.path() + QStringLiteral("/fp/ButtonBar/");
        ASSERT_TRUE(QDir().mkpath(install + QStringLiteral("Images")));
        ASSERT_TRUE(QDir().mkpath(bar + QStringLiteral("Images")));
        WriteFileAtomically(install + QStringLiteral("Images/Trov.bmp"), "new picture");
        SetTime(install + QStringLiteral("Images/Trov.bmp"), pictureTime);
    }

    QString xml() const { return bar + QStringLiteral("ButtonBar.xml"); }
    QString barPicture() const { return bar + QStringLiteral("Images/Trov.bmp"); }

    QTemporaryDir dir;
    QString install;
    QString bar;
    const QDateTime pictureTime{QDate(2026, 3, 1), QTime(10, 0, 0)};
};

} // namespace

TEST(ButtonBarFolder, ReplacesTheFirstWayfolioInAnyCase) {
    EXPECT_EQ(ButtonBarFolder(QStringLiteral("/c/fp/Wayfolio/")),
              QStringLiteral("/c/fp/ButtonBar/"));
    EXPECT_EQ(ButtonBarFolder(QStringLiteral("/c/FP/WAYFOLIO/")),
              QStringLiteral("/c/FP/ButtonBar/"));
    EXPECT_EQ(ButtonBarFolder(QStringLiteral("/wayfolio/fp/Wayfolio/")),
              QStringLiteral("/ButtonBar/fp/Wayfolio/"));
    // Without "Wayfolio" nothing is replaced: the path is kept.
    EXPECT_EQ(ButtonBarFolder(QStringLiteral("/opt/trov/")), QStringLiteral("/opt/trov/"));
}

TEST_F(ButtonBarTest, AnInstallFolderWithoutTheProductNameHoldsTheButtonBarItself) {
    const QString elsewhere = dir.path() + QStringLiteral("/opt/trov/");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    WriteFileAtomically(elsewhere + QStringLiteral("ButtonBar.xml"),
                        "<B Action=\"c:\\fp\\Brevanta\\Brevanta.exe\"/>");
    RegisterButtonBar(elsewhere);
    EXPECT_EQ(ReadWholeFile(elsewhere + QStringLiteral("ButtonBar.xml")),
              kBom + "<B Action=\"c:\\fp\\Wayfolio\\Trov.exe\"/>");
}

TEST_F(ButtonBarTest, SiblingPathsBecomeTheMainProgramsOnceEachAndTheFileGetsAByteOrderMark) {
    const QString before = QStringLiteral(
        "<ButtonBar>\r\n"
        "  <Button Action=\"C:\\FP\\brevanta\\BREVANTA.EXE\" Picture=\"c:\\fp\\ButtonBar\\Images\\"
        "Brevanta.bmp\" Tip=\"行程表\"/>\r\n"
        "  <Button Action=\"c:\\fp\\Brevanta\\Brevanta.exe\"/>\r\n"
        "</ButtonBar>\r\n");
    WriteFileAtomically(xml(), kBom + before.toUtf8());
    RegisterButtonBar(install);
    const QString after = QStringLiteral(
        "<ButtonBar>\r\n"
        "  <Button Action=\"C:\\fp\\Wayfolio\\Trov.exe\" Picture=\"c:\\fp\\ButtonBar\\Images\\"
        "Trov.bmp\" Tip=\"行程表\"/>\r\n"
        "  <Button Action=\"c:\\fp\\Brevanta\\Brevanta.exe\"/>\r\n"
        "</ButtonBar>\r\n");
    const QByteArray written = ReadWholeFile(xml());
    EXPECT_TRUE(written.startsWith(kBom));
    EXPECT_EQ(QString::fromUtf8(written.mid(3)), after);
    EXPECT_EQ(ReadWholeFile(barPicture()), QByteArray("new picture"));
    EXPECT_EQ(QFileInfo(barPicture()).lastModified(), pictureTime);
}

TEST_F(ButtonBarTest, AFileWithoutTheSiblingPathsIsRewrittenUnchangedWithAByteOrderMark) {
    const QByteArray text =
        QStringLiteral("<ButtonBar><Button Tip=\"其他\"/></ButtonBar>").toUtf8();
    WriteFileAtomically(xml(), text);
    RegisterButtonBar(install);
    EXPECT_EQ(ReadWholeFile(xml()), kBom + text);
    RegisterButtonBar(install);
    EXPECT_EQ(ReadWholeFile(xml()), kBom + text);
}

TEST_F(ButtonBarTest, PictureIsCopiedOnlyWhenTheTimesDifferOrTheImagesFolderExists) {
    WriteFileAtomically(xml(), "<ButtonBar/>");
    WriteFileAtomically(barPicture(), "same time, other bytes");
    SetTime(barPicture(), pictureTime);
    RegisterButtonBar(install);
    EXPECT_EQ(ReadWholeFile(barPicture()), QByteArray("same time, other bytes"));

    SetTime(barPicture(), pictureTime.addSecs(1)); // newer counts as different as well
    RegisterButtonBar(install);
    EXPECT_EQ(ReadWholeFile(barPicture()), QByteArray("new picture"));
    EXPECT_EQ(QFileInfo(barPicture()).lastModified(), pictureTime);

    ASSERT_TRUE(QDir(bar + QStringLiteral("Images")).removeRecursively());
    WriteFileAtomically(xml(), "\\fp\\Brevanta\\Brevanta.exe");
    RegisterButtonBar(install);
    EXPECT_FALSE(QFileInfo::exists(bar + QStringLiteral("Images")));
    EXPECT_EQ(ReadWholeFile(xml()), kBom + QByteArray("\\fp\\Wayfolio\\Trov.exe"));
}

TEST_F(ButtonBarTest, UnreadableFilesEndTheStepAndStayAsTheyWere) {
    try {
        RegisterButtonBar(install);
        FAIL() << "a missing ButtonBar.xml must fail";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("ButtonBar.xml")));
    }
    const QByteArray latin1("<Tip>caf\xE9 \\fp\\Brevanta\\Brevanta.exe</Tip>");
    WriteFileAtomically(xml(), latin1);
    EXPECT_THROW(RegisterButtonBar(install), Error);
    EXPECT_EQ(ReadWholeFile(xml()), latin1);
}
