// velaris-cli show: loads a stored product, derives it as the editor does after
// loading, and prints its construction as one JSON object.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QJsonDocument>
#include <memory>

#include "catalogue/catalogue.h"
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
    auto engine = openDatabase(args, db::OpenMode::ReadOnly);
    StderrMessages messages;
    const auto product = loadProduct(*engine, productKey(args), messages, false);
    out(QString::fromUtf8(QJsonDocument(ProductJson(product->izd)).toJson(QJsonDocument::Compact)));
    return 0;
}

const CliRegistrar showCommand({
    QStringLiteral("show"),
    QStringLiteral("show --db DIR|URL --invoice I --department D --product P"),
    QStringLiteral("загружает изделие, перестраивает его и выводит конструкцию (элементы, соединения, "
                   "конструкции, точки стекол, вкладыши) одним объектом JSON"),
    productOptions(),
    show,
});

} // namespace

} // namespace velaris::cli
