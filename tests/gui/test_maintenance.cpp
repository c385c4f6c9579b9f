#include "base/prompter.h"
#include "platform/protectedvalue.h"
#include "refdata/da.h"
#include "refdata/recordtable.h"
#include "refdata/ui/recordnavigator.h"
#include "refdata/ui/tfmclient.h"
#include "refdata/ui/tfmcomp.h"
#include "refdata/ui/tfmtable.h"
#include "tests/support/guifixture.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using namespace trov;

namespace {

// The maintenance windows on copies of the built databases.
class MaintenanceTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The password test also calls this by
    // hand to open a second Da on the same folder copy, so nothing here may reset the files.
    void SetUp() override {
        da = std::make_unique<Da>(folder.path(), QStringLiteral("TW"));
        ASSERT_EQ(da->openAll(), QStringList());
    }
    // Reads the file by its path and not through da, so an edit still held in a window cannot pass
    // for a stored one.
    QString scalar(const QString& database, const QString& sql) {
        return trovtest::QueryText(folder.filePath(QStringLiteral("Data/") + database), sql,
                                   QStringLiteral("<none>"));
    }

    // Members are destroyed in reverse order, so da closes its databases before the folder copy
    // goes. Windows are locals of the tests and are gone before either.
    trovtest::ProgramFolderCopy folder{trovtest::ProgramFolderCopy::Contents::Databases};
    RecordingPrompter prompter;
    std::unique_ptr<Da> da;
};

// Uses the row the window stands on, which is separate from the row of the Da's own table.
QString CurrentText(TFmTable& window, const QString& tab, const QString& field) {
    return window.table(tab)->text(window.currentRow(tab), field);
}

// Finds the column by its shown title. An unknown title is recorded as a failure, because the
// false returned for it would otherwise pass as "visible".
bool IsColumnHidden(TFmTable& window, const QString& tab, const QString& title) {
    QTableView* grid = window.grid(tab);
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == title)
            return grid->isColumnHidden(c);
    ADD_FAILURE() << "no column " << title.toStdString() << " in " << tab.toStdString();
    return false;
}

} // namespace

TEST_F(MaintenanceTest, TableSearchNeedsAColumnAndFindsTheFirstRowIgnoringCase) {
    TFmTable window(*da, prompter);
    const QString city = QStringLiteral("TabCity");
    // The city tab is searched below while the airline tab stays in front, so a search must not
    // depend on the current page.
    EXPECT_EQ(window.pages()->currentWidget()->objectName(), QStringLiteral("TabAirNo"));
    const QString first = CurrentText(window, city, QStringLiteral("code"));
    // Typing before a column is chosen does nothing.
    window.searchEdit(city)->setText(QStringLiteral("c"));
    EXPECT_EQ(CurrentText(window, city, QStringLiteral("code")), first);

    window.searchList(city)->setCurrentIndex(0); // "代碼"
    EXPECT_EQ(window.searchList(city)->currentText(), QStringLiteral("代碼"));
    // The edit already holds "c", and setting the same text again signals no change. Clearing it
    // first makes the next "c" start a search.
    window.searchEdit(city)->setText(QString());
    window.searchEdit(city)->setText(QStringLiteral("c"));
    // The expected row is worked out in SQL, so the test does not depend on which cities the
    // database holds.
    const QString expected = scalar(QStringLiteral("TW.mdb"),
                                    QStringLiteral("SELECT code FROM CityCode WHERE code LIKE 'c%' "
                                                   "ORDER BY code LIMIT 1"));
    EXPECT_EQ(CurrentText(window, city, QStringLiteral("code")), expected);
    // A text that matches nothing leaves the row where it was.
    window.searchEdit(city)->setText(QStringLiteral("c#"));
    EXPECT_EQ(CurrentText(window, city, QStringLiteral("code")), expected);

    // The car company tab searches its own table with its own list and edit.
    const QString cars = QStringLiteral("TabCarComp");
    EXPECT_EQ(window.searchList(cars)->objectName(), QStringLiteral("cbCarComp"));
    EXPECT_EQ(window.table(cars)->tableName(), QStringLiteral("CarVendor"));
    window.searchList(cars)->setCurrentIndex(1); // "英文名稱"
    window.searchEdit(cars)->setText(QStringLiteral("euro"));
    // The text is matched against the name column while the row is checked by its code, which
    // shows that the chosen column was searched and not the first one.
    EXPECT_EQ(CurrentText(window, cars, QStringLiteral("code")), QStringLiteral("EP"));
    EXPECT_EQ(CurrentText(window, city, QStringLiteral("code")), expected);
}

TEST_F(MaintenanceTest, ChineseColumnsFollowTheTranslationCode) {
    TFmTable window(*da, prompter);
    struct Column {
        const char* tab;
        const char* title;
        bool hiddenForEnglish;
    };
    // Five of these titles disappear under English and four stay. TabRoomType keeps its Chinese
    // description although TabSeat loses a column of the same title, so the title alone does not
    // decide.
    const Column columns[] = {
        {"TabAirNo", "中文名稱", true},        {"TabCity", "城市中文名稱", true},
        {"TabCity", "機場中文城市名稱", true}, {"TabSeat", "中文描述", true},
        {"TabParams", "中文描述", true},       {"TabRoomType", "中文描述", false},
        {"TabMealStatus", "中文描述", false},  {"TabSsr", "中文描述", false},
        {"TabCity", "城市英文名稱", false},
    };
    // A column is expected hidden when both flags are true, so the rows marked false must be
    // visible in all three passes. The tab names are plain ASCII, but the titles need decoding
    // from UTF-8.
    auto check = [&](bool english, const char* when) {
        for (const Column& c : columns)
            EXPECT_EQ(
                IsColumnHidden(window, QString::fromLatin1(c.tab), QString::fromUtf8(c.title)),
                english && c.hiddenForEnglish)
                << when << ": " << c.tab << " " << c.title;
    };
    check(false, "TW");
    // The translation switch reopens the language database and the grids with it.
    EXPECT_EQ(da->reopenLanguageDatabase(QStringLiteral("EN")), QStringList());
    // The window stays open while the database is reopened beneath it, and it must follow without
    // a message.
    EXPECT_TRUE(prompter.messages().isEmpty());
    check(true, "en");
    // Headers alone would satisfy the column checks, so this makes sure the city rows came back
    // too.
    EXPECT_GT(window.table(QStringLiteral("TabCity"))->rowCount(), 0);
    da->reopenLanguageDatabase(QStringLiteral("TW"));
    check(false, "back to TW");
}

TEST_F(MaintenanceTest, AirlineTabShowsThePhonesAndClassNamesOfTheAirlineShown) {
    TFmTable window(*da, prompter);
    window.searchList(QStringLiteral("TabAirNo"))->setCurrentIndex(0);
    window.searchEdit(QStringLiteral("TabAirNo"))->setText(QStringLiteral("BR"));
    // Everything below is about BR, so the test stops here if the search did not land on it.
    ASSERT_EQ(CurrentText(window, QStringLiteral("TabAirNo"), QStringLiteral("air_no")),
              QStringLiteral("BR"));
    RecordTable* phones = window.phoneTable();
    // The fixed count also keeps the loop below from passing on an empty table.
    ASSERT_EQ(phones->rowCount(), 4);
    for (int row = 0; row < phones->rowCount(); ++row)
        EXPECT_EQ(phones->text(row, QStringLiteral("air_no")), QStringLiteral("BR"));
    EXPECT_EQ(window.classEdit(QStringLiteral("YE"))->text(),
              CurrentText(window, QStringLiteral("TabAirNo"), QStringLiteral("YE")));
    ASSERT_NE(window.classEdit(QStringLiteral("ZC")), nullptr);

    // A class name typed for the airline is written when the row is left.
    window.classEdit(QStringLiteral("QE"))->setText(QStringLiteral("Promotion Q"));
    // Searching for CI moves the grid off the BR row, and that move alone has to post the typed
    // name; no save is called.
    window.searchEdit(QStringLiteral("TabAirNo"))->setText(QStringLiteral("CI"));
    EXPECT_EQ(scalar(QStringLiteral("TW.mdb"),
                     QStringLiteral("SELECT QE FROM AirLines WHERE air_no = 'BR'")),
              QStringLiteral("Promotion Q"));
    EXPECT_EQ(da->airline(QStringLiteral("BR")).text(QStringLiteral("QE")),
              QStringLiteral("Promotion Q"))
        << "the data module reads the change at once";
    EXPECT_FALSE(window.hasUnsavedEdits());

    // A telephone row added now belongs to the airline shown.
    const int added = phones->rowCount();
    // The index equals the row count, so the row is appended at the end.
    ASSERT_TRUE(phones->insertRow(added));
    phones->setText(added, QStringLiteral("citycode"), QStringLiteral("ZZZ"));
    // The air_no field is left unset on purpose. The search above moved the window to CI, so the
    // window itself has to fill in CI, which the query below looks for.
    phones->setText(added, QStringLiteral("tel1"), QStringLiteral("+65-555-0100"));
    prompter.setAnswer(true);
    EXPECT_TRUE(window.confirmLeave());
    EXPECT_EQ(scalar(QStringLiteral("sys.mdb"),
                     QStringLiteral("SELECT air_no FROM AirLinePhone WHERE citycode = 'ZZZ'")),
              QStringLiteral("CI"));
}

TEST_F(MaintenanceTest, RejectedRowKeepsTheInputAndUnsavedEditsAreNeverDroppedSilently) {
    TFmTable window(*da, prompter);
    RecordTable* cities = window.table(QStringLiteral("TabCity"));
    const int row = cities->findPrefix(0, QStringLiteral("TPE"));
    ASSERT_GE(row, 0);
    // Two edits go into one row, a valid name and a code that already exists. The refusal of the
    // code must not cost the user the name.
    cities->setText(row, QStringLiteral("ename"), QStringLiteral("Taoyuan"));
    cities->setText(row, QStringLiteral("code"), QStringLiteral("HKG")); // a duplicate
    // Leaving with "save": the database rule is shown naming the field; nothing is lost.
    prompter.setAnswer(true);
    // False means the window may not be left, because the save that was asked for did not succeed.
    EXPECT_FALSE(window.confirmLeave());
    // First comes the question whether to save, then the error, which names the column by its
    // caption and its field.
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Question);
    EXPECT_TRUE(prompter.messages()[1].text.contains(QStringLiteral("\"代碼\" (code)")))
        << prompter.messages()[1].text.toStdString();
    EXPECT_EQ(cities->text(row, QStringLiteral("ename")), QStringLiteral("Taoyuan"));
    EXPECT_TRUE(window.hasUnsavedEdits());

    // Switching tabs asks too; "discard" drops the edits, the database is as it was.
    window.pages()->setCurrentIndex(1);
    // Cleared after the first switch, so the one message counted below comes from the switch to
    // page 2, which is answered with "discard".
    prompter.clear();
    prompter.setAnswer(false);
    window.pages()->setCurrentIndex(2);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_FALSE(window.hasUnsavedEdits());
    // TPE is still there once, so the change of its code to HKG never reached the file.
    EXPECT_EQ(scalar(QStringLiteral("TW.mdb"),
                     QStringLiteral("SELECT count(*) FROM CityCode WHERE code = 'TPE'")),
              QStringLiteral("1"));
}

TEST_F(MaintenanceTest, CompanyPasswordIsStoredSealedAndChineseTabsFollowTheTranslation) {
    QTemporaryDir keys;
    // Lives outside the window blocks below, because a later window must open with the same key
    // what an earlier one sealed.
    const ProtectedValue protection(keys.filePath(QStringLiteral("protection.key")));
    const QString secret = QStringLiteral("Share-Pa55");
    {
        TFmComp window(*da, prompter, protection);
        window.setTranslationCode(QStringLiteral("en"));
        // The tabs are checked after a refresh that follows the new translation code.
        window.refreshView();
        EXPECT_FALSE(window.nameTabs()->isTabVisible(1));
        EXPECT_FALSE(window.remarkTabs()->isTabVisible(1));
        EXPECT_TRUE(window.httpButton()->isChecked());
        EXPECT_EQ(window.passwordEdit()->echoMode(), QLineEdit::Password);

        QString filters;
        // Stands in for the file dialog, which would block the test, and records the filter string
        // the window offers.
        window.setLogoChooser([&](const QString& f) {
            filters = f;
            return QStringLiteral("/srv/agency/logo.pcx");
        });
        window.chooseLogo();
        EXPECT_TRUE(filters.contains(QStringLiteral("PCX Image (*.pcx)")));
        EXPECT_TRUE(
            filters.startsWith(QStringLiteral("All (*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.pcx)")));
        // The window started on the other choice, httpButton, so the "1" found in cmp_upd_kind
        // below comes from this click.
        window.fileButton()->click();
        window.passwordEdit()->setText(secret);
        window.save();
        EXPECT_TRUE(prompter.messages().isEmpty());
        EXPECT_FALSE(window.hasUnsavedEdits());
    }
    EXPECT_EQ(scalar(QStringLiteral("sys.mdb"), QStringLiteral("SELECT cmp_logo FROM Company")),
              QStringLiteral("/srv/agency/logo.pcx"));
    EXPECT_EQ(scalar(QStringLiteral("sys.mdb"), QStringLiteral("SELECT cmp_upd_kind FROM Company")),
              QStringLiteral("1"));
    const QString stored =
        scalar(QStringLiteral("sys.mdb"), QStringLiteral("SELECT cmp_upd_pwd FROM Company"));
    // This looks at the one field; the search through the raw file further down also covers copies
    // of the password left elsewhere in it.
    EXPECT_TRUE(ProtectedValue::IsSealed(stored));
    da.reset(); // the file as it rests on disk
    QFile file(folder.filePath(QStringLiteral("Data/sys.mdb")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches all bytes of the file for the UTF-8 form of the password.
    EXPECT_FALSE(file.readAll().contains(secret.toUtf8()));
    file.close();

    // Shown again in clear (masked); a clear-text value of an earlier installation is
    // still read and is sealed at the next save.
    SetUp();
    {
        TFmComp window(*da, prompter, protection);
        // The window is new and so is the Da, so the text can only come from the stored value,
        // opened with the same key.
        EXPECT_EQ(window.passwordEdit()->text(), secret);
        window.refreshView();
        EXPECT_TRUE(window.fileButton()->isChecked());
    }
    folder.sql(QStringLiteral("sys.mdb"),
               {QStringLiteral("UPDATE Company SET cmp_upd_pwd = 'old-clear'")});
    // The update above went past the Da, which would still hold the old row without this reload.
    // It must come before the window is built.
    da->reload(da->tbComp);
    TFmComp window(*da, prompter, protection);
    EXPECT_EQ(window.passwordEdit()->text(), QStringLiteral("old-clear"));
    // Nothing was edited, yet this save must still replace the clear text with a sealed value.
    window.save();
    EXPECT_TRUE(ProtectedValue::IsSealed(
        scalar(QStringLiteral("sys.mdb"), QStringLiteral("SELECT cmp_upd_pwd FROM Company"))));
}

TEST_F(MaintenanceTest, CompanyFieldErrorsNameTheFieldAndKeepTheInput) {
    TFmComp window(*da, prompter);
    // A word in a field for a rate cannot be stored, so save() must report it by its caption and
    // leave the text in place for correction.
    window.edit(QStringLiteral("service_fee_rate"))->setText(QStringLiteral("ten"));
    window.save();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("服務費 %")));
    EXPECT_EQ(window.edit(QStringLiteral("service_fee_rate"))->text(), QStringLiteral("ten"));
    EXPECT_TRUE(window.hasUnsavedEdits());
}

// The service-fee row reads: 票價 [amount] X [rate] ％ ＋ [standard], a label per sign.
TEST_F(MaintenanceTest, ServiceFeeRowHasALabelPerSign) {
    TFmComp window(*da, prompter);
    QWidget* amount = window.edit(QStringLiteral("service_fee_amt"));
    QStringList sequence;
    QBoxLayout* layout = nullptr;
    for (QBoxLayout* candidate : window.findChildren<QBoxLayout*>())
        if (candidate->indexOf(amount) >= 0)
            layout = candidate;
    ASSERT_NE(layout, nullptr);
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* w = layout->itemAt(i)->widget();
        if (auto* label = qobject_cast<QLabel*>(w))
            sequence << label->objectName() + QLatin1Char('=') + label->text();
        else if (w)
            sequence << w->objectName();
    }
    EXPECT_EQ(sequence,
              (QStringList{QStringLiteral("LbFare=票價"), QStringLiteral("ed_service_fee_amt"),
                           QStringLiteral("LbTimes=X"), QStringLiteral("ed_service_fee_rate"),
                           QStringLiteral("LbPercent=％"), QStringLiteral("LbPlus=＋"),
                           QStringLiteral("ed_service_fee_std")}));
}

TEST_F(MaintenanceTest, ClientWindowCreatesTheSysdbRowOnlyWhenSaved) {
    folder.sql(QStringLiteral("sys.mdb"), {QStringLiteral("DELETE FROM Sysdb")});
    // SetUp() had already opened the table, so the Da has to learn that the row is gone.
    da->reload(da->tbSysdb);
    TFmClient window(*da, prompter);
    // Two fixed names replace the printers of the machine, so the counts and indexes below hold
    // anywhere. It is set before the row is shown, when the lists are expected to be filled.
    window.setPrinterSource([] {
        return QStringList{QStringLiteral("Front desk"), QStringLiteral("Fax")};
    });
    window.showWorkstationRow();
    EXPECT_EQ(window.localPrinter()->count(), 2);
    // The row exists in the window with number 1 while the database still counts none.
    EXPECT_EQ(window.table()->text(0, QStringLiteral("Sno")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("sys.mdb"), QStringLiteral("SELECT count(*) FROM Sysdb")),
              QStringLiteral("0"))
        << "the new row is not written before it is saved";

    window.localPrinter()->setCurrentIndex(0);
    window.faxPrinter()->setCurrentIndex(1);
    window.previewButton()->setChecked(true);
    window.fileTypeList()->setCurrentIndex(1);
    window.pastBox()->setChecked(true);
    window.save();
    EXPECT_TRUE(prompter.messages().isEmpty());
    // The fields are joined into one string: Sno 1, "Front desk" from index 0, "Fax" from index 1,
    // then isViewL 1, defext "Doc" and isPast 1, giving "1Front desk|Fax|1Doc1".
    EXPECT_EQ(scalar(QStringLiteral("sys.mdb"),
                     QStringLiteral("SELECT Sno || LocalPrinter || '|' || FaxPrinter || '|' || "
                                    "isViewL || defext || isPast FROM Sysdb")),
              QStringLiteral("1Front desk|Fax|1Doc1"));
    EXPECT_TRUE(da->tbSysdb.fieldBool(QStringLiteral("isPast")));
}

TEST_F(MaintenanceTest, GridSelectionAndUnsavedEditsNeverMoveTheRowLookupsSee) {
    // A reader of the data module stands on China Airlines and the first city.
    ASSERT_TRUE(da->tbAirNo.locate(QStringLiteral("air_no"), QStringLiteral("CI")));
    da->tbCitycode.first();
    const QString firstCity = da->tbCitycode.fieldText(QStringLiteral("code"));
    const QString storedName = da->airline(QStringLiteral("BR")).text(QStringLiteral("ename"));
    // Located again after the BR lookup, so the test starts from a known row whether or not a
    // lookup moves the table.
    ASSERT_TRUE(da->tbAirNo.locate(QStringLiteral("air_no"), QStringLiteral("CI")));

    TFmTable window(*da, prompter);
    const QString airlines = QStringLiteral("TabAirNo");
    window.searchList(airlines)->setCurrentIndex(0);
    window.searchEdit(airlines)->setText(QStringLiteral("BR"));
    ASSERT_EQ(CurrentText(window, airlines, QStringLiteral("air_no")), QStringLiteral("BR"));
    QTableView* cities = window.grid(QStringLiteral("TabCity"));
    cities->setCurrentIndex(cities->model()->index(cities->model()->rowCount() - 1, 0));
    // If the last city were also the first, the check that the reader stayed put would prove
    // nothing.
    ASSERT_NE(CurrentText(window, QStringLiteral("TabCity"), QStringLiteral("code")), firstCity);
    EXPECT_EQ(da->tbAirNo.fieldText(QStringLiteral("air_no")), QStringLiteral("CI"));
    EXPECT_EQ(da->tbCitycode.fieldText(QStringLiteral("code")), firstCity);

    // An edit not yet saved is the window's alone.
    RecordTable* table = window.table(airlines);
    table->setText(window.currentRow(airlines), QStringLiteral("ename"), QStringLiteral("Eva"));
    // The lookup reads the Da, so it must still give the name taken before the window opened.
    EXPECT_EQ(da->airline(QStringLiteral("BR")).text(QStringLiteral("ename")), storedName);

    // Once written, lookups see it, and the reader stays on its own row.
    ASSERT_TRUE(da->tbAirNo.locate(QStringLiteral("air_no"), QStringLiteral("CI")));
    prompter.setAnswer(true);
    ASSERT_TRUE(window.confirmLeave());
    // The write went to the BR row while the reader stood on CI. Both positions are checked before
    // the next lookup, which uses the same airline table.
    EXPECT_EQ(da->tbAirNo.fieldText(QStringLiteral("air_no")), QStringLiteral("CI"));
    EXPECT_EQ(da->tbCitycode.fieldText(QStringLiteral("code")), firstCity);
    EXPECT_EQ(da->airline(QStringLiteral("BR")).text(QStringLiteral("ename")),
              QStringLiteral("Eva"));
}

TEST_F(MaintenanceTest, NavigatorMovesThroughTheGridAndPostsTheRowLeft) {
    TFmTable window(*da, prompter);
    const QString tab = QStringLiteral("TabCity");
    window.pages()->setCurrentWidget(window.grid(tab)->parentWidget());
    auto* navigator = window.grid(tab)->parentWidget()->findChild<RecordNavigator*>();
    ASSERT_TRUE(navigator);
    using Button = RecordNavigator::Button;
    auto press = [&](Button button) { navigator->button(button)->click(); };
    const int count = window.table(tab)->rowCount();
    ASSERT_GT(count, 2);
    const struct {
        Button button;
        int row;
    } moves[] = {{Button::Last, count - 1}, {Button::Next, count - 1}, {Button::Prior, count - 2},
                 {Button::First, 0},        {Button::Prior, 0},        {Button::Next, 1}};
    for (const auto& m : moves) {
        press(m.button);
        EXPECT_EQ(window.currentRow(tab), m.row) << int(m.button);
    }

    // An edited row is written when the navigator leaves it.
    const QString code = CurrentText(window, tab, QStringLiteral("code"));
    window.table(tab)->setText(1, QStringLiteral("ename"), QStringLiteral("Renamed"));
    press(Button::Next);
    EXPECT_EQ(window.currentRow(tab), 2);
    EXPECT_FALSE(window.hasUnsavedEdits());
    EXPECT_EQ(scalar(QStringLiteral("TW.mdb"),
                     QStringLiteral("SELECT ename FROM CityCode WHERE code = '%1'").arg(code)),
              QStringLiteral("Renamed"));

    // A new row is added and shown; cancel drops it again.
    press(Button::Insert);
    EXPECT_EQ(window.currentRow(tab), count);
    press(Button::Cancel);
    EXPECT_EQ(window.table(tab)->rowCount(), count);
    EXPECT_FALSE(window.hasUnsavedEdits());

    // Delete asks first: "No" keeps the row, "Yes" deletes and writes it.
    const QString deleted = CurrentText(window, tab, QStringLiteral("code"));
    const QString countSql = QStringLiteral("SELECT count(*) FROM CityCode WHERE code = '%1'");
    prompter.clear();
    prompter.setAnswer(false);
    press(Button::Delete);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Question);
    EXPECT_EQ(window.table(tab)->rowCount(), count);
    prompter.setAnswer(true);
    press(Button::Delete);
    EXPECT_EQ(window.table(tab)->rowCount(), count - 1);
    EXPECT_EQ(scalar(QStringLiteral("TW.mdb"), countSql.arg(deleted)), QStringLiteral("0"));
    EXPECT_FALSE(window.hasUnsavedEdits());
}

// The airport telephones have a navigator of their own, on the airline shown: a row is
// added and written with it, and deleted without a question.
TEST_F(MaintenanceTest, PhoneNavigatorAddsPostsAndDeletesTheAirlinesPhones) {
    TFmTable window(*da, prompter);
    auto* navigator = window.phoneGrid()->parentWidget()->findChild<RecordNavigator*>();
    ASSERT_TRUE(navigator);
    using Button = RecordNavigator::Button;
    RecordTable* phones = window.phoneTable();
    const int count = phones->rowCount();
    const QString airline =
        CurrentText(window, QStringLiteral("TabAirNo"), QStringLiteral("air_no"));
    const QString sql = QStringLiteral("SELECT count(*) FROM AirLinePhone WHERE citycode = 'ZZY' "
                                       "AND air_no = '%1'")
                            .arg(airline);

    navigator->button(Button::Insert)->click();
    ASSERT_EQ(phones->rowCount(), count + 1);
    EXPECT_EQ(window.phoneGrid()->currentIndex().row(), count);
    phones->setText(count, QStringLiteral("citycode"), QStringLiteral("ZZY"));
    navigator->button(Button::Post)->click();
    EXPECT_EQ(scalar(QStringLiteral("sys.mdb"), sql), QStringLiteral("1"));

    navigator->button(Button::Last)->click();
    ASSERT_EQ(phones->text(window.phoneGrid()->currentIndex().row(), QStringLiteral("citycode")),
              QStringLiteral("ZZY"));
    prompter.clear();
    navigator->button(Button::Delete)->click();
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(phones->rowCount(), count);
    EXPECT_EQ(scalar(QStringLiteral("sys.mdb"), sql), QStringLiteral("0"));
}

// A placeholder code that names nothing is refused when the row is written, named in the
// message; the input stays. A code that names a placeholder is written.
TEST_F(MaintenanceTest, ParamsCodeThatNamesNoPlaceholderIsRefused) {
    TFmTable window(*da, prompter);
    window.setMessageSource([](const QString& key) {
        return key == QStringLiteral("ParamsCodeRefused") ? QStringLiteral("No placeholder: %1")
                                                          : QString();
    });
    RecordTable* params = window.table(QStringLiteral("TabParams"));
    const int row = params->findPrefix(params->fieldColumn(QStringLiteral("code")),
                                       QStringLiteral("@COMPANY_E"));
    ASSERT_GE(row, 0);
    for (const char* code : {"@", " @ ", "@A=B", "@A\nB"}) {
        prompter.clear();
        params->setText(row, QStringLiteral("code"), QString::fromUtf8(code));
        prompter.setAnswer(true);
        EXPECT_FALSE(window.confirmLeave()) << code;
        ASSERT_EQ(prompter.messages().size(), 2) << code;
        EXPECT_EQ(prompter.messages()[1].text,
                  QStringLiteral("No placeholder: ") + QString::fromUtf8(code));
        EXPECT_EQ(params->text(row, QStringLiteral("code")), QString::fromUtf8(code));
        EXPECT_TRUE(window.hasUnsavedEdits());
    }
    EXPECT_EQ(scalar(QStringLiteral("TW.mdb"),
                     QStringLiteral("SELECT count(*) FROM Params WHERE trim(code) = '@'")),
              QStringLiteral("0"));

    // A code that names a placeholder is written.
    params->setText(row, QStringLiteral("code"), QStringLiteral("@COMPANY_EN"));
    prompter.clear();
    EXPECT_TRUE(window.confirmLeave());
    EXPECT_EQ(prompter.messages().size(), 1); // the question alone
    EXPECT_EQ(scalar(QStringLiteral("TW.mdb"),
                     QStringLiteral("SELECT count(*) FROM Params WHERE code = '@COMPANY_EN'")),
              QStringLiteral("1"));
}
