// The machine task: picking products for the next task (InvSpec.Made 3 → 4, back to
// the mark a product came with), reading their machine pieces and writing the ZADAT
// file, after which exactly the exported products are marked sent (5).
#pragma once

#include <QHash>
#include <QString>
#include <vector>

#include "construction/persistence.h"
#include "production/zadat_format.h"

namespace velaris::db {
class Engine;
}

namespace velaris::production {

// InvSpec.Made values of the machine task.
namespace made {
inline constexpr int Ready = 3;
inline constexpr int Picked = 4;
inline constexpr int Sent = 5;
} // namespace made

// The products of the two lists of the task window, and the moves between them.
class TaskPicking {
public:
    explicit TaskPicking(db::Engine& engine) : engine_(engine) {}

    // Left list: products ready for a task (Made 3), or with `showAll` every product
    // of an invoice that is not picked. Ordered by invoice, department, product.
    std::vector<TProductKey> available(bool showAll) const;
    // Right list: the picked products (Made 4), also those another workstation picked.
    std::vector<TProductKey> picked() const;

    // Marks the products picked, remembering the mark each had.
    void pick(const std::vector<TProductKey>& products);
    // Gives each product back the mark it had when this picking took it (3 for one
    // picked earlier or elsewhere).
    void release(const std::vector<TProductKey>& products);

private:
    db::Engine& engine_;
    QHash<QString, int> marksBefore_;
};

// The pieces of the products for the saw, in the file's order: grouped by product,
// article, length and the two angles; groups whose angle pair has no code are
// left out, each group repeated round(product copies × pieces) times. Only products
// still picked (Made 4) and articles for machine processing (TypeProf.TypPr 1).
std::vector<ZadatPiece> readZadatPieces(db::Engine& engine, const std::vector<TProductKey>& products);

// Writes the lines numbered from 0 into `fileName` through a temporary file renamed
// over it only when complete. Throws UserError: "Не могу открыть файл … для записи!",
// "Ошибка записи в файл …", or an article the file's encoding (Windows-1251) cannot
// hold; the old file then stays as it was.
void writeZadatFile(const QString& fileName, const std::vector<ZadatPiece>& pieces);

// Marks the products sent (Made 5) in one transaction, only those still picked.
void markSent(db::Engine& engine, const std::vector<TProductKey>& products);

struct CuttingPlan;

// "Сформировать задание" for the picked products: marks them sent and, with the plan
// they are cut by, takes its offcuts off the stock and puts its kept remainders in
// (OffWhs), then writes the file; all in one transaction that is committed only once
// the file is complete. Returns the number of lines. Nothing is marked and the stock
// is unchanged when the file is not written.
int writeMachineTask(db::Engine& engine, const std::vector<TProductKey>& products, const QString& fileName,
                     const std::vector<ZadatPiece>& pieces, const CuttingPlan* plan = nullptr);

// The text that names a product key in messages and hashes: "InvNo/DepNo/OrdNo".
QString productText(const TProductKey& product);

} // namespace velaris::production
