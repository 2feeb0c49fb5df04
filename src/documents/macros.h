// The macro table of the document templates: 113 fixed entries in a fixed order (an
// entry's number is its position). Entries 0 to 57 are value macros, replaced by a
// text; entries 58 to 112 are table macros, where the document is cut and a table
// (or a page break) printed. In a template a macro is written between percent signs
// with every space of its name as an underscore: "%Счет:_эскизы%". An entry with the
// parameter flag takes its parameter right after the name: "%Спец.:_тип_Стекло%".
#pragma once

#include <QString>
#include <QStringList>

namespace velaris::documents {

struct MacroEntry {
    const char16_t* name;
    int category; // -1: header entries, not offered in the editor
    bool hasParameter;
};

constexpr int MacroCount = 113;
constexpr int FirstTableMacro = 58;

// The entries the generator refers to by number.
enum MacroId : int {
    mCurrentDate = 0,
    mInvoiceNo,
    mDepartmentNo,
    mInvoiceDate,
    mCurrencyShort,
    mCurrencyFull,
    mAmount,
    mAmountInWords,
    mRatio,
    mValidDays,
    mDiscountAbs,
    mDiscountPcnt,
    mItemDiscount,
    mDopDiscount,
    mProductsTotal,
    mAccessoriesTotal,
    mWorksTotal,
    mContractNo,
    mClientName,
    mClientAddress,
    mClientPostCode,
    mClientPerson,
    mClientTown,
    mClientPhone,
    mClientFax,
    mClientAccount,
    mClientBank,
    mClientBankCode,
    mInvoiceNote,
    mFinishDate,
    mOrderDate,
    mStatAccepted,
    mStatProducts,
    mStatPaid,
    mStatUnpaid,
    mStatDone,
    mStatNotDone,
    mStatSum,
    mStatStockCost,
    mStatConsumedCost,
    mSchemeNo,
    mNoteNo,
    mNoteKind,
    mNoteDate,
    mNoteRemarks,
    mNoteWarehouse,
    mProductsArea,
    mProductArea,
    mProductNote,
    mSchemeNote,
    mClientNote,
    mPeriodStart,
    mPeriodEnd,
    mReceiptDate,
    mReceiptNo,
    mPageNumber,
    mPageAndInvoice,
    mPageAndProduct,
    mNewPage = 58,
    mLetterhead,
    mInvoiceHeader,
    mInvoiceSketches,
    mInvoiceSpecHeader,
    mInvoiceComponents,
    mInvoiceAccessories,
    mInvoiceWorks,
    mInvoiceDiscounts,
    mInvoiceTotal,
    mSpecOddFills,
    mSpecHeader,
    mSpecFills,
    mSpecProfiles,
    mSpecReinforcement,
    mSpecFittings,
    mSpecAccessories,
    mSpecOther,
    mSpecAdditional,
    mCashReceipt,
    mProductsTable,
    mWorksTable,
    mOrderLines,
    mConsumption,
    mSheetSketches,
    mSheetHeader,
    mSheetProfiles,
    mSheetFills,
    mSheetAccessories,
    mSheetRebate,
    mSchemeGraph,
    mSketches,
    mNoteLines,
    mSpecProfileAngles,
    mSheetLargeSketches,
    mSheetHeader1,
    mSheetProfiles1,
    mSheetFills1,
    mSheetAccessories1,
    mSheetRebate1,
    mSheetProfileAngles,
    mNotesList,
    mSpecRectUnits,
    mSpecOddUnits,
    mSheetProfilesX,
    mSheetFillsX,
    mSheetAccessoriesX,
    mSheetProfileAnglesX,
    mSchemeTable,
    mLargeSketches,
    mStock,
    mSpecByType,
    mSpecByTypeSummed,
    mSpecByTypeNoSizes,
    mSketchesWithTable,
};
static_assert(mSketchesWithTable == MacroCount - 1);

const MacroEntry& macroEntry(int index);
QString macroName(int index);
// The entry's text in a template: "%Счет:_эскизы%", with the parameter when it has one.
QString macroText(int index, const QString& parameter = {});
// Category captions, "Общие" … "Спец-ия изделий с группировкой".
QString macroCategoryName(int category);

// Underscores of a template's macro read as spaces.
QString macroContentName(const QString& content);
// The value macro (0 … 57) a pair's content names, without regard to case; -1 for none.
int findValueMacro(const QString& content);

struct TableMacro {
    int entry = -1; // -1: not a table macro
    QString parameter;
    bool valid() const { return entry >= 0; }
};
// The table macro a pair's content names exactly (underscores for spaces), with the
// parameter of an entry that takes one.
TableMacro findTableMacro(const QString& content);

// Whether a name found in a template becomes a free parameter of the document
// instance: everything but the macro entries (other than the period and cash receipt
// entries 51 to 54, which the user fills in) and the names starting with a
// parameter entry's name.
bool isParameterName(const QString& name);

} // namespace velaris::documents
