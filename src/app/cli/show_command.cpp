// velaris-cli show: loads a stored product, derives it as the editor does after
// loading, and prints its construction as one JSON object.
#include "app/cli/cli.h"

#include <QJsonDocument>
#include <memory>

#include "construction/catalogue.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "construction/product_json.h"
#include "db/engine.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::cli {

namespace {

int show(const CliArgs& args)
{
    db::Engine engine(db::ConnectionTarget::parse(args.required(QStringLiteral("db"))));
    try {
        engine.open();
    } catch (const db::DbError& e) {
        throw UserError(QStringLiteral("Не могу подключиться к базе данных!\n\nСообщение BDE ") + e.text());
    }
    const TProductKey key{args.requiredInt(QStringLiteral("invoice")), args.requiredInt(QStringLiteral("department")),
                          args.requiredInt(QStringLiteral("product"))};
    StderrMessages messages;
    DbCatalogue catalogue(engine);
    HeadlessDialogs dialogs;
    TIzdData izd(&catalogue, &dialogs);
    const TLoadResult loaded = LoadProduct(engine, key, izd, &messages);
    if (!loaded.Header.Stored && izd.Elements.empty())
        throw UserError(QStringLiteral("Изделие не найдено"));
    out(QString::fromUtf8(QJsonDocument(ProductJson(izd)).toJson(QJsonDocument::Compact)));
    return 0;
}

const CliRegistrar showCommand({
    QStringLiteral("show"),
    QStringLiteral("show --db DIR|URL --invoice I --department D --product P"),
    QStringLiteral("загружает изделие, перестраивает его и выводит конструкцию (элементы, соединения, "
                   "конструкции, точки стекол, вкладыши) одним объектом JSON"),
    {},
    show,
});

} // namespace

} // namespace velaris::cli
