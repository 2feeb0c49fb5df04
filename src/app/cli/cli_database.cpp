/*
 * Opens the database a command was given and loads a product from it, and supplies the option
 * declarations these steps rely on. A command that declares productOptions() has its three numbers
 * checked before productKey() reads them. openDatabase() then yields the engine that loadProduct()
 * works with. A failed open is turned into a UserError and a malformed product list into a
 * UsageError, so the two end in different exit codes.
 */
#include "app/cli/cli_database.h"

#include <QDir>

#include "platform/messages.h"
#include "db/bootstrap.h"
#include "db/schema.h"
#include "platform/user_error.h"

namespace velaris::cli {

CliOption dbOption() { return required(text(QStringLiteral("db"))); }

std::vector<CliOption> productOptions(std::vector<CliOption> more)
{
    std::vector<CliOption> options{dbOption(), required(number(QStringLiteral("invoice"), db::InvoiceRange)),
                                   required(number(QStringLiteral("department"), db::DepartmentRange)),
                                   required(number(QStringLiteral("product"), db::ProductRange))};
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

std::unique_ptr<db::Engine> openDatabase(const CliArgs& args, db::OpenMode mode)
{
    const db::ConnectionTarget target = db::ConnectionTarget::parse(args.required(QStringLiteral("db")));
    // Only a local database has a directory to make. mkpath() also succeeds when the directory
    // already exists.
    if (mode == db::OpenMode::Create && target.driver == db::Driver::Local && !QDir().mkpath(target.path))
        throw UserError(QStringLiteral("Не могу открыть директорий ") + target.path);
    auto engine = std::make_unique<db::Engine>(target);
    try {
        engine->open(mode);
    } catch (const db::DbError& e) {
        throw UserError(QStringLiteral("Не могу подключиться к базе данных!\n\nСообщение BDE ") + e.text());
    }
    // Writing into a newer program's database would spoil what this one does not know.
    if (mode == db::OpenMode::Existing && db::readStoredState(*engine).version > db::SchemaVersion)
        throw UserError(QStringLiteral("У вас старая версия программы!"));
    return engine;
}

std::vector<TProductKey> productKeys(const QString& list)
{
    std::vector<TProductKey> keys;
    // Empty items are skipped, so "1/2/3,,4/5/6" gives two keys and an empty list gives none.
    // Repeated products are kept.
    for (const QString& item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.trimmed().split(QLatin1Char('/'));
        bool ok = parts.size() == 3;
        int v[3] = {0, 0, 0};
        // The loop runs only with exactly three parts and stops at the first that is not a number.
        for (int i = 0; ok && i < 3; ++i)
            v[i] = parts[i].toInt(&ok);
        // Invoice 0 is valid, but departments and products start at 1: "0/1/2" is accepted and
        // "1/0/2" refused.
        if (!ok || v[0] < 0 || v[1] <= 0 || v[2] <= 0)
            throw UsageError(QStringLiteral("Неверное изделие «%1»: нужно СЧЕТ/ОТДЕЛ/ИЗДЕЛИЕ").arg(item));
        keys.push_back({v[0], v[1], v[2]});
    }
    return keys;
}

TProductKey productKey(const CliArgs& args)
{
    return {args.requiredInt(QStringLiteral("invoice")), args.requiredInt(QStringLiteral("department")),
            args.requiredInt(QStringLiteral("product"))};
}

std::unique_ptr<CliProduct> loadProduct(db::Engine& engine, const TProductKey& key, Messages& messages, bool silent)
{
    // izd is constructed with the addresses of its neighbours catalogue and dialogs. On the heap
    // they stay put when the pointer is returned.
    auto product = std::make_unique<CliProduct>(engine);
    const TLoadResult loaded = LoadProduct(engine, key, product->izd, &messages, silent);
    // A missing header alone is not "not found"; the product must have no elements either.
    if (!loaded.Header.Stored && product->izd.Elements.empty())
        throw UserError(QStringLiteral("Изделие не найдено"));
    return product;
}

} // namespace velaris::cli
