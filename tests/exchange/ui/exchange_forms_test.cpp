// The exchange windows under the offscreen platform: the pair settings grid with its
// refusals, the disk exchange run from its controls, the mail window; and the
// pictures of the README (written with VELARIS_SCREENSHOT_DIR).
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "db/main_data.h"
#include "exchange/departments.h"
#include "exchange/mail_exchange.h"
#include "exchange/ui/exchange_forms.h"
#include "platform/registry.h"

using namespace velaris;
using namespace velaris::exchange;
using velaris::test::DepartmentsTest;

namespace {

class ExchangeFormsTest : public DepartmentsTest {
protected:
    void SetUp() override
    {
        DepartmentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data.connect(openSecondEngine());
        data.loadRunTimeValues();
        data.employee = QStringLiteral("Администратор");
        data.rights = {true, true, true, true, true};
        Registry().writeText(Hive::Machine, QString::fromLatin1(reg::TempPath), dep(1).dir->filePath("TMP"));
    }

    void save(QWidget& w, const char* name)
    {
        w.show();
        const QImage image = w.grab().toImage();
        ASSERT_FALSE(image.isNull());
        const QString dir = qEnvironmentVariable("VELARIS_SCREENSHOT_DIR");
        if (!dir.isEmpty() && isLocal()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(image.save(dir + QLatin1Char('/') + QString::fromLatin1(name)));
        }
    }

    RecordingMessages messages;
    db::TMainData data{messages};
};

} // namespace

VELARIS_DB_TEST_P(ExchangeFormsTest, PairSettingsAreEditedAsText)
{
    TDepChngForm form(data);
    QTableWidget* grid = form.Grid();
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->item(0, 0)->text(), "1");
    EXPECT_EQ(grid->item(0, 2)->text(), "Вывод");
    EXPECT_EQ(grid->item(2, 2)->text(), "Нет");
    save(form, "exchange_pairs.png");

    form.AddRow();
    grid->item(4, 0)->setText("2");
    EXPECT_FALSE(form.Store());
    EXPECT_EQ(messages.shown.last(), "Введите номера отделов");
    grid->item(4, 1)->setText("1");
    EXPECT_FALSE(form.Store());
    EXPECT_EQ(messages.shown.last(), "Такая строка уже есть");
    grid->item(4, 1)->setText("3");
    grid->item(4, 3)->setText("да");
    grid->item(4, 4)->setText("нет");
    grid->item(4, 5)->setText("");
    EXPECT_TRUE(form.Store());
    EXPECT_EQ(dep(1).count("SELECT COUNT(*) FROM DepChng WHERE Dep1=2 AND Dep2=3 AND InvOut=1 AND WhsOut=0 AND "
                           "WhSpOut=0 AND SysOut=0"),
              1);
    EXPECT_EQ(dep(1).count("SELECT COUNT(*) FROM ChnInf WHERE Typ=9 AND InvNo=17"), 0) << "marked changed";
}

VELARIS_DB_TEST_P(ExchangeFormsTest, TheDiskExchangeRunsFromItsWindow)
{
    addInvoice(*dep(2).engine, 5, 2, QDateTime(QDate(2026, 11, 30), QTime(12, 0)));
    run(2, 1);

    TExchangeForm form(data);
    EXPECT_EQ(messages.shown.value(0),
              "Перед обменом информации вам необходимо закрыть все документы,\nа всем остальным выключить программу");
    EXPECT_FALSE(form.Path()->text().isEmpty()) << "the documents folder by default";
    form.Path()->setText(pathBetween(1, 2));
    EXPECT_TRUE(form.Exchange());
    EXPECT_EQ(form.Department()->text(), "2") << "the sender is shown";
    EXPECT_TRUE(form.Status()->text().contains("Принято от отдела №2")) << form.Status()->text().toStdString();
    EXPECT_EQ(invoices(engine(), 5, 2), 1);
    save(form, "exchange_disk.png");

    // Without the pair settings the run says what is missing.
    engine().exec("DELETE FROM DepChng WHERE Dep1=1 AND Dep2=3");
    form.Department()->setText("3");
    form.Path()->setText(newDir());
    EXPECT_FALSE(form.Exchange());
    EXPECT_EQ(messages.shown.last(), "Не задана конфигурация обмена 1->3");
}

VELARIS_DB_TEST_P(ExchangeFormsTest, TheMailWindowNamesWhatIsMissing)
{
    TMailExchangeForm form(data);
    EXPECT_FALSE(form.Exchange());
    EXPECT_EQ(messages.shown.last(), "Введите номер отдела для обмена");
    form.Department()->setText("2");
    EXPECT_FALSE(form.Exchange());
    EXPECT_EQ(messages.shown.last(), "В системной информации отсутствует название конфигурации для работы с MSMail.");

    QTemporaryDir root;
    QDir(root.path()).mkpath("dep1");
    QDir(root.path()).mkpath("dep2");
    Registry().writeText(Hive::Machine, QString::fromLatin1(MailDirectoryValue), root.path());
    db::writeSettingText(engine(), "Конфигурация MsMail2", "dep1");
    db::writeSettingText(engine(), "Почтовый адрес2", "dep2");
    EXPECT_TRUE(form.Exchange()) << messages.shown.join('\n').toStdString();
    EXPECT_TRUE(form.Status()->text().contains("Сообщение отправлено")) << form.Status()->text().toStdString();
    EXPECT_EQ(QDir(root.path() + "/dep2").entryList({"*.msg"}).size(), 1);
    save(form, "exchange_mail.png");
}

INSTANTIATE_DB_SUITE(ExchangeFormsTest);
