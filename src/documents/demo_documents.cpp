/*
 * Fills the database with demonstration document templates and one sample invoice.
 * loadDemoTemplates() reads the template files lying beside the demo catalogue into Docs and adds
 * a letterhead to Blankfr. storeDemoInvoice() then creates a client and an invoice, recalculates
 * the department's products stored under invoice number 0 into it, and attaches documents made
 * from three of the templates. It finds those templates by name, so loadDemoTemplates() has to run
 * first for the documents to appear.
 */
#include "documents/demo_documents.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "calc/calc_run.h"
#include "catalogue/demo_catalogue.h"
#include "calc/pricing.h"
#include "calc/product_calculation.h"
#include "catalogue/catalogue.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "db/engine.h"
#include "db/settings.h"
#include "documents/document_data.h"
#include "documents/document_instances.h"
#include "documents/macros.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::documents {

const std::vector<DemoTemplate>& demoTemplates()
{
    // The names are also lookup keys: storeDemoInvoice() repeats three of them letter for letter,
    // so a renamed template must be changed there too or it is skipped.
    static const std::vector<DemoTemplate> list = {
        {"offer.html", dtInvoice, "Коммерческое предложение"},
        {"invoice.html", dtInvoice, "Счет"},
        {"cash_receipt.html", dtInvoice, "Приходный кассовый ордер"},
        {"production.html", dtProducts, "Спецификация для цеха"},
        {"supplier_order.html", dtWarehouseOrder, "Заказ поставщику"},
        {"statistics.html", dtStatistics, "Отчет о работе отдела"},
        {"stock_list.html", dtStatistics, "Остатки на складе"},
        {"warehouse_note.html", dtWarehouseNote, "Складская накладная"},
    };
    return list;
}

QString demoDocumentsDirectory()
{
    // The folder is derived from the catalogue file's own location, so the two must be moved
    // together.
    return QFileInfo(catalogue::demoCatalogueFile()).absolutePath() + QStringLiteral("/documents");
}

namespace {

const QString FirmName = QStringLiteral("ООО «Окна Кварта»");
const QString FirmDetails = QStringLiteral("ООО «Окна Кварта», ИНН 6950123456, КПП 695001001\n"
                                           "170100, г. Тверь, ул. Заводская, 7, тел. +7 4822 40-70-70\n"
                                           "р/с 40702810412340000777 в ПАО «Верхневолжский банк», БИК 042809001");

// The demo firm's letterhead: its name and address on a band of the firm's colour.
QByteArray letterheadPicture()
{
    // Ten pixels for each unit of the BlankWidth 190 and BlankHeight 26 stored with the picture,
    // which keeps its proportions. Change the sizes together.
    QImage image(1900, 260, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, image.width(), 0);
    band.setColorAt(0, QColor(20, 70, 130));
    band.setColorAt(1, QColor(80, 150, 210));
    p.fillRect(QRect(0, 0, image.width(), 190), band);
    p.setPen(QPen(Qt::white, 10));
    p.setBrush(Qt::NoBrush);
    // A square with a cross through its middle, drawn as a window of four panes: 50 + 65 = 115
    // across and 30 + 65 = 95 down.
    p.drawRect(QRect(50, 30, 130, 130));
    p.drawLine(115, 30, 115, 160);
    p.drawLine(50, 95, 180, 95);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(76);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(230, 20, 1200, 100), Qt::AlignLeft | Qt::AlignVCenter, FirmName);
    font.setPixelSize(34);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(232, 110, 1200, 60), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Пластиковые окна и двери от производителя"));
    p.drawText(QRect(1300, 30, 560, 130), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("г. Тверь, ул. Заводская, 7\n+7 4822 40-70-70\nokna-kvarta.example"));
    p.setPen(QColor(20, 70, 130));
    font.setPixelSize(28);
    p.setFont(font);
    p.drawText(QRect(0, 200, image.width(), 50), Qt::AlignCenter,
               QStringLiteral("ИНН 6950123456 · р/с 40702810412340000777 в ПАО «Верхневолжский банк» · БИК 042809001"));
    // Painting has to be finished before the image is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int loadDemoTemplates(db::Engine& engine, int department)
{
    // A department that already has any template is left alone, so a repeated call adds nothing
    // and returns 0.
    if (engine.scalar("SELECT COUNT(*) FROM Docs WHERE DepNo=:DepNo", {{"DepNo", department}}).toInt() > 0)
        return 0;
    db::Transaction t(engine);
    // The highest number is taken over all departments, so new numbers do not repeat one used
    // elsewhere. In an empty table MAX is null, toInt() gives 0 and the first template gets 1.
    int docNo = engine.scalar("SELECT MAX(DocNo) FROM Docs").toInt();
    for (const DemoTemplate& d : demoTemplates()) {
        QFile file(QDir(demoDocumentsDirectory()).filePath(QString::fromUtf8(d.file)));
        // A missing file leaves the function by exception before the commit is reached, so the
        // templates are committed together or not at all.
        if (!file.open(QIODevice::ReadOnly))
            throw UserError(QStringLiteral("Не найден демонстрационный шаблон: ") + file.fileName());
        engine.insertRow("Docs", {{"DocNo", ++docNo},
                                  {"DepNo", department},
                                  {"DocTyp", d.type},
                                  {"Name", QString::fromUtf8(d.name)},
                                  {"DocText", file.readAll()},
                                  {"Def", 1},
                                  {"Hiden", 0},
                                  {"DateUpd", QDateTime::currentDateTime()}});
    }
    // The letterhead is not tied to a department: the first load creates number 1 and later loads
    // for other departments reuse it.
    if (engine.scalar("SELECT COUNT(*) FROM Blankfr WHERE BlankNo=1").toInt() == 0)
        engine.insertRow("Blankfr", {{"BlankNo", 1},
                                     {"BlankName", FirmName},
                                     {"BlankPict", letterheadPicture()},
                                     {"PictTyp", 1},
                                     {"BlankWidth", 190},
                                     {"BlankHeight", 26},
                                     {"Details", FirmDetails.toUtf8()}});
    t.commit();
    return int(demoTemplates().size());
}

namespace {

// The caller takes 0 to mean that the department has no template of this name; numbers given by
// loadDemoTemplates() start above it.
int templateNo(db::Engine& engine, int department, const char* name)
{
    return engine
        .scalar("SELECT DocNo FROM Docs WHERE DepNo=:DepNo AND Name=:Name",
                {{"DepNo", department}, {"Name", QString::fromUtf8(name)}})
        .toInt();
}

} // namespace

int storeDemoInvoice(db::Engine& engine, int department)
{
    // Products under invoice number 0 are the source for the sample. They are read in OrdNo order,
    // so the invoice is filled in the same sequence.
    const auto schemes =
        allRows(engine, "SELECT OrdNo FROM InvSpec WHERE InvNum=0 AND Department=:DepNo ORDER BY OrdNo",
                {{"DepNo", department}});
    // With nothing to copy, the function returns 0 before any row is written.
    if (schemes.empty())
        return 0;
    // Client and invoice numbers run separately in each department. With no rows yet, MAX is null
    // and counts as 0, so numbering begins at 1.
    const int clNum =
        engine.scalar("SELECT MAX(ClNum) FROM Clients WHERE ClDep=:DepNo", {{"DepNo", department}}).toInt() + 1;
    const int invNum =
        engine.scalar("SELECT MAX(InvNum) FROM Invoices WHERE Department=:DepNo", {{"DepNo", department}}).toInt() + 1;
    {
        // This block commits the client, the invoice head and the extra works together, and ends
        // before the product calculations, which then have an existing invoice to refer to.
        db::Transaction t(engine);
        engine.insertRow("Clients", {{"ClNum", clNum},
                                     {"ClDep", department},
                                     {"ClName", QStringLiteral("ООО «Светлый дом»")},
                                     {"ClAddress", QStringLiteral("ул. Садовая, 12, офис 3")},
                                     {"ClTown", QStringLiteral("Тверь")},
                                     {"ClPostCode", "170100"},
                                     {"ClPhone", "+7 4822 55-12-34"},
                                     {"ClFax", "+7 4822 55-12-35"},
                                     {"ClPerson", QStringLiteral("Петров Павел Сергеевич")},
                                     {"Account", "40702810900000001234"},
                                     {"Bank", QStringLiteral("ПАО «Тверской банк»")},
                                     {"CodeBank", "042809679"},
                                     {"DateUpd", QDateTime::currentDateTime()}});
        // Amount starts at zero because there are no products yet; InvoiceAmount() is called once
        // they have been added. BlankNo 1 is the letterhead that loadDemoTemplates() stores.
        engine.insertRow("Invoices",
                         {{"InvNum", invNum},
                          {"Department", department},
                          {"InvDate", QDateTime::currentDateTime()},
                          {"ClNum", clNum},
                          {"Curency", 2},
                          {"Amount", 0},
                          {"Paid", 0},
                          {"ValidDays", 10},
                          {"Ratio", 1},
                          {"DiscountPcnt", 0},
                          {"DiscountAbs", 0},
                          {"ItemDiscount", 0},
                          {"DopDiscount", 0},
                          {"BlankNo", 1},
                          {"ContNo", QStringLiteral("Д-%1").arg(invNum)},
                          {"FinDate", QDateTime::currentDateTime().addDays(14)},
                          {"Note", QStringLiteral("Монтаж по адресу заказчика, вывоз старых окон.").toUtf8()},
                          {"LastUpd", QDateTime::currentDateTime()}});
        // Extra works are tied to the invoice by InvNo and DepNo, while Invoices itself names the
        // same pair InvNum and Department.
        engine.insertRow("DopWork", {{"InvNo", invNum},
                                     {"DepNo", department},
                                     {"NameWork", QStringLiteral("Монтаж окон")},
                                     {"PriceAbs", 180},
                                     {"PriceInPer", 0},
                                     {"DiscountOnWork", 0}});
        engine.insertRow("DopWork", {{"InvNo", invNum},
                                     {"DepNo", department},
                                     {"NameWork", QStringLiteral("Доставка")},
                                     {"PriceAbs", 35},
                                     {"PriceInPer", 0},
                                     {"DiscountOnWork", 0}});
        t.commit();
    }
    catalogue::DbCatalogue catalogue(engine);
    RecordingMessages quiet;
    calc::CalcReporter reporter;
    int ordNo = 0;
    for (const QVariantMap& s : schemes) {
        // Each product gets its own dialogs and its own TIzdData, so nothing carries over from the
        // one before. The dialogs are declared first because the product is given a pointer to
        // them and must be destroyed before them.
        HeadlessDialogs dialogs;
        TIzdData izd(&catalogue, &dialogs);
        // The source key has invoice number 0, while the key below has the new invoice's number:
        // the product is read from one place and calculated for the other.
        LoadProduct(engine, {0, department, field(s, "OrdNo").toInt()}, izd, &quiet, true);
        calc::ProductKey key{invNum, department, 0};
        const calc::ProductCalcResult r =
            calc::CalculateProduct(engine, izd, key, {true, false, false}, reporter, {department, {}});
        // A product that cannot be calculated is passed over without ending the whole run, and it
        // does not advance the counter.
        if (!r.ok)
            continue;
        ++ordNo;
        // Every second calculated product gets quantity 2: out of five, the second and the fourth.
        // The row is found by key.OrdNo as it stands after the calculation, not by the local
        // counter.
        if (ordNo % 2 == 0)
            engine.exec("UPDATE InvSpec SET Qty=2 WHERE InvNum=:InvNum AND Department=:DepNo AND OrdNo=:OrdNo",
                        {{"InvNum", invNum}, {"DepNo", department}, {"OrdNo", key.OrdNo}});
    }
    // The total is computed after the loop because the quantities changed there have to be
    // included.
    calc::InvoiceAmount(engine, invNum, department, 2);
    // Keys are parameter names as instanceParameters() returns them. The two receipt entries take
    // theirs from macroName(), so they follow the macro table if a name changes there.
    const QHash<QString, QString> demoValues{
        {QStringLiteral("Менеджер"), QStringLiteral("Смирнова Анна Викторовна")},
        {QStringLiteral("Телефон менеджера"), QStringLiteral("+7 4822 40-70-71")},
        {QStringLiteral("Руководитель"), QStringLiteral("Кузнецов В. А.")},
        {QStringLiteral("Главный бухгалтер"), QStringLiteral("Орлова Е. Н.")},
        {macroName(mReceiptNo), QStringLiteral("1")},
        {macroName(mReceiptDate), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))},
    };
    for (const char* name : {"Коммерческое предложение", "Счет", "Приходный кассовый ордер"}) {
        // A template missing from this department is skipped, and the others are still attached.
        const int docNo = templateNo(engine, department, name);
        if (docNo == 0)
            continue;
        // The number is read again for each template, so it follows the documents already stored
        // for this invoice. With none stored, it is 1.
        const int dNo = engine
                            .scalar("SELECT MAX(DNo) FROM InvDocs WHERE Typ=1 AND InvNo=:InvNo AND DepNo=:DepNo",
                                    {{"InvNo", invNum}, {"DepNo", department}})
                            .toInt() +
                        1;
        // The template is assigned before the parameters are read, since the loop below asks for
        // those of this very document.
        assignTemplate(engine, {dtInvoice, invNum, department, dNo}, docNo, department);
        const DocumentInstance instance{dtInvoice, invNum, department, dNo};
        // Only parameters the document actually has are filled, and only where a demo value
        // exists; the rest are left as they were.
        for (const auto& [item, value] : instanceParameters(engine, instance))
            if (demoValues.contains(item))
                setParameter(engine, instance, item, demoValues.value(item));
    }
    // Callers can tell success from the early return by the number, which is at least 1 here.
    return invNum;
}

} // namespace velaris::documents
