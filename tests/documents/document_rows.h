// Rows of a small firm for the document tests: a client and an invoice in dollars with
// two products and their specification, works, a warehouse order, a posted warehouse
// note, stock, a standard scheme with its prices, and templates attached to them.
#pragma once

#include <QDateTime>
#include <QString>

#include "db/engine.h"
#include "db/settings.h"
#include "documents/document_instances.h"

namespace velaris::documents::test {

// The time of day is ten o'clock, so printed dates such as 14.12.2026 show that date macros leave
// the time out.
inline QVariant at(int y, int m, int d) { return db::sqlTimestamp(QDateTime(QDate(y, m, d), QTime(10, 0))); }

// Needs the schema and is meant to run once per test. The rows hang together by plain numbers:
// client 7, invoice 5, department 1, scheme 4. The tests quote these numbers and the amounts
// literally, so a changed value here has to be followed into their expected texts.
inline void seedFirm(db::Engine& e)
{
    // Unit and custTyp have defaults for articles that need neither. Unit 2 is the one printed as
    // "м.".
    auto article = [&](const char* artikl, const char* name, int type, double price, int unit = 1, int custTyp = 0) {
        e.insertRow("TypeProf", {{"Artikl", artikl},
                                 {"Name", name},
                                 {"ElementType", type},
                                 {"Price", price},
                                 {"Unit", unit},
                                 {"CustTyp", custTyp}});
    };
    article("KV70-R", "Рама 70 мм", 2, 4.2, 2);
    article("KV70-S", "Створка 70 мм", 4, 4.9, 2);
    article("ST-R", "Армирование рамы 1,5", 5, 1.35, 2);
    // The closing 15 ties the article to the TypeEl row below, through which a template can ask
    // for it by the name "Стеклопакеты".
    article("SP-4-16-4", "Стеклопакет 4-16-4", 1, 18.5, 4, 15);
    article("RU-01", "Ручка оконная белая", 8, 3.1);
    article("PD-200", "Подоконник 200 мм", 9, 6.0, 2);
    e.exec("INSERT INTO TypeEl (TypeNum, TypeName, TypeOth, TypeCust) VALUES (15, 'Стеклопакеты', 0, 1)");

    e.insertRow("Clients", {{"ClNum", 7},
                            {"ClDep", 1},
                            {"ClName", "ООО «Светлый дом»"},
                            {"ClAddress", "ул. Садовая, 12"},
                            {"ClTown", "Тверь"},
                            {"ClPostCode", "170100"},
                            {"ClPhone", "+7 4822 55-12-34"},
                            {"ClPerson", "Петров П.П."},
                            {"Account", "40702810900000001234"},
                            {"Bank", "Тверской банк"},
                            {"CodeBank", "042809679"}});
    // The amount is stored on the invoice and not summed from its products, which come to 1017.25.
    // Ratio 1 lets the cash receipt show the same 1234.50, as 1 234 rubles 50 kopecks.
    e.insertRow("Invoices", {{"InvNum", 5},
                             {"Department", 1},
                             {"InvDate", at(2026, 12, 14)},
                             {"ClNum", 7},
                             {"Curency", 2},
                             {"Amount", 1234.5},
                             {"ValidDays", 10},
                             {"Ratio", 1},
                             {"ContNo", "Д-17"},
                             {"BlankNo", 0},
                             {"DiscountPcnt", 0},
                             {"DiscountAbs", 0},
                             {"ItemDiscount", 0},
                             {"DopDiscount", 0}});
    // Price is for one piece: product 1 counts 2 x 400 = 800 and product 2 adds 217.25. S is the
    // area that prints as 1,82.
    for (int ordNo : {1, 2})
        e.insertRow("InvSpec", {{"InvNum", 5},
                                {"Department", 1},
                                {"OrdNo", ordNo},
                                {"Price", ordNo == 1 ? 400.0 : 217.25},
                                {"Qty", ordNo == 1 ? 2 : 1},
                                {"S", ordNo == 1 ? 1.82 : 1.4},
                                {"Made", 0},
                                {"Note", QByteArray(ordNo == 1 ? "Кухня" : "Спальня")}});
    // Len and width are in metres. One angle goes into both Alp1 and Alp2, so 45 prints as "45° /
    // 45°".
    auto line = [&](int ordNo, int elemNo, int consNo, const char* artikl, double qty, double len, double width,
                    double alp, int dop = 0, double price = 0) {
        e.insertRow("OrdSpec", {{"InvNo", 5},
                                {"DepNo", 1},
                                {"OrdNo", ordNo},
                                {"ElemNo", elemNo},
                                {"ConsNo", consNo},
                                {"Artikl", artikl},
                                {"Qty", qty},
                                {"Len", len},
                                {"Width", width},
                                {"Radius", 0},
                                {"GlassNo", 0},
                                {"Alp1", alp},
                                {"Alp2", alp},
                                {"Dop", dop},
                                {"Price", price}});
    };
    line(1, 1, 1, "KV70-R", 1, 1.3, 0, 45, 0, 4.2);
    line(1, 1, 1, "ST-R", 1, 1.17, 0, 0, 0, 1.35);
    line(1, 2, 2, "KV70-S", 1, 1.294, 0, 45, 0, 4.9);
    // The only line with a width, so it prints as a size of two figures, 1162 x 435.
    line(1, 0, 2, "SP-4-16-4", 1, 1.162, 0.435, 0, 0, 18.5);
    line(1, 0, 2, "RU-01", 1, 0, 0, 0, 0, 3.1);
    // Product number 0 with Dop set: this line belongs to the invoice but to neither of its
    // products.
    line(0, 0, 0, "PD-200", 2, 1.2, 0, 0, 1, 6.0);
    // The lines of elements 1 and 2 in millimetres, matching the specification above: 1300 for Len
    // 1.3 and 1294 for Len 1.294. X stays the same in the first, which makes it vertical; Y stays
    // the same in the second.
    e.insertRow("Ords",
                {{"InvNo", 5}, {"DepNo", 1}, {"OrdNo", 1}, {"ElNo", 1}, {"X1", 0}, {"Y1", 0}, {"X2", 0}, {"Y2", 1300}});
    e.insertRow("Ords",
                {{"InvNo", 5}, {"DepNo", 1}, {"OrdNo", 1}, {"ElNo", 2}, {"X1", 0}, {"Y1", 0}, {"X2", 1294}, {"Y2", 0}});
    e.insertRow("DopWork", {{"InvNo", 5}, {"DepNo", 1}, {"NameWork", "Монтаж"}, {"PriceAbs", 150}, {"PriceInPer", 0}});

    e.insertRow("OrdWhs", {{"WhOrdNo", 3}, {"DepNo", 1}, {"OrdDat", at(2026, 12, 15)}, {"Mad", 0}});
    e.insertRow("OrdWhsSp", {{"WhOrdNo", 3}, {"DepNo", 1}, {"Artikl", "KV70-R"}, {"Pck", 1}, {"Qty", 120}});
    // Prihod 0 makes the note an outgoing one, and Proved 1 prints as "Проведена". The date falls
    // in the December period the statistics test asks for.
    e.insertRow("MoveWhs", {{"MoveNo", 9},
                            {"WhsNo", 1},
                            {"NaklNo", 41},
                            {"MovDate", at(2026, 12, 16)},
                            {"Prihod", 0},
                            {"Proved", 1},
                            {"Note", QByteArray("Выдача в цех")}});
    // Goes with the note through MoveNo and WhsNo. The 18 stands on the outgoing side only, so the
    // printed note ends in "0 18".
    e.insertRow("SpcMvWh", {{"MoveNo", 9},
                            {"WhsNo", 1},
                            {"InvNo", 5},
                            {"DepNo", 1},
                            {"OrdNo", 1},
                            {"Artikl", "KV70-S"},
                            {"QtyIn", 0},
                            {"QtyOut", 18},
                            {"Proved", 1}});
    // The stock total is entered directly; the 18 issued above are not taken off it.
    e.insertRow("Whs", {{"WhsNo", 1}, {"Artikl", "KV70-S"}, {"TotQty", 230}});

    // The standard scheme is a product row under invoice 0, and its Note is the scheme's name in
    // print. The same row serves as a product from a second invoice in the test of macros without
    // data.
    e.insertRow("InvSpec", {{"InvNum", 0},
                            {"Department", 1},
                            {"OrdNo", 4},
                            {"Qty", 1},
                            {"S", 1.0},
                            {"Note", QByteArray("Окно одностворчатое")}});
    // Gives four rows, one for each height and width. The product h * w is whole, but dividing by
    // 5000.0 keeps the result a double: 1400 x 900 / 5000 = 252.
    for (int h : {1000, 1400})
        for (int w : {600, 900})
            e.insertRow("TypSch", {{"DepNo", 1}, {"OrdNo", 4}, {"H", h}, {"W", w}, {"Price", h * w / 5000.0}});
}

// A template row and an instance of it.
inline DocumentInstance attach(db::Engine& e, int docNo, int type, const QString& html, int invNo = 0, int def = 1)
{
    // The template row comes first, because assignTemplate is given only its number and the
    // parameter rows are made from its text. Def 1 marks a shared template; with 0 it is private
    // and disappears once its instance moves to another one.
    e.insertRow("Docs", {{"DocNo", docNo},
                         {"DepNo", 1},
                         {"DocTyp", type},
                         {"Name", QStringLiteral("Шаблон %1").arg(docNo)},
                         {"DocText", html.toUtf8()},
                         {"Def", def},
                         {"Hiden", 0}});
    // Department and document number are both 1, so a second call with the same type and invoice
    // would address the same instance, not a new one.
    const DocumentInstance instance{type, invNo, 1, 1};
    assignTemplate(e, instance, docNo, 1);
    return instance;
}

} // namespace velaris::documents::test
