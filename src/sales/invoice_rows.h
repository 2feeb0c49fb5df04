// The rows an invoice is made of, as the invoice service reads and writes them:
// the invoice row itself, its currency, products, accessories, works and payments.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "calc/pricing.h"

namespace velaris::sales {

// The base currency: catalogue and specification prices are in it; its rate is 1.
using calc::BaseCurrency;

struct InvoiceRow {
    int InvNum = 0;
    int Department = 0;
    int InvN = 0; // shown number; 0 while temporary
    QDateTime InvDate;
    int ClNum = 0;
    int Curency = BaseCurrency;
    double Amount = 0;
    int Paid = 0;
    QString EmployName;
    double ValidDays = 0;
    double DiscountPcnt = 0;
    double DiscountAbs = 0;
    double Ratio = 1;
    int BlankNo = 0;
    QString Note;
    int ItemDiscount = 0;
    int DopDiscount = 0;
    QString ContNo;
    QDateTime FinDate;
    int TermPaym = 0; // 0 "Расчет", 1 "Без.нал.", 2 "Замер"
    int InvState = 0; // 0 open, 1 cancelled, 2 in production
};

struct CurrencyRow {
    int Curency = 0;
    QString CurName;
    QString CurShortName;
    int Prec = 2;
    QString CurRp;
    QString CurMnRp;
    int CurRod = 1;
};

struct ProductRow {
    int OrdNo = 0;
    double Qty = 1;
    double Price = 0;
    double S = 0; // area of one piece, m²
    int Made = 0; // 0 none, 1 released to production, 2+ warehouse and machine
    QString Note;
    QByteArray Scheme; // the stored picture (SVG)
    double cost() const { return Price * Qty; }
};

// An accessory: an OrdSpec row with Dop above 0. Every column but Price, Sqr and
// TotQty is part of the row's key.
struct AccessoryRow {
    int OrdNo = 0;
    int ElemNo = 0;
    int ConsNo = 0;
    QString Artikl;
    double Qty = 1;
    double Len = 0;
    double Width = 0;
    double Radius = 0;
    int GlassNo = 0;
    double Alp1 = 0;
    double Alp2 = 0;
    int Dop = 1;
    double Price = 0; // base currency
    double Sqr = 0;
    double TotQty = 0;
};

struct WorkRow {
    QString NameWork;
    int PriceInPer = 0;  // percent of products and accessories
    double PriceAbs = 0; // absolute price in the invoice currency
    int DiscountOnWork = 0;
};

struct PaymentRow {
    QDateTime PDate; // key
    QDateTime PayDate;
    double Amnt = 0;
    int Curency = BaseCurrency;
    double Ratio = 1;
    int Typ = 0; // 0 "Нал.", 1 "Б/н."
    QString Note;
    // The payment in the base currency.
    double baseAmount() const { return Ratio != 0 ? Amnt / Ratio : 0; }
};

} // namespace velaris::sales
