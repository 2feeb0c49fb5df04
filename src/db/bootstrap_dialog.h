// The logic of the database dialog "Создание базы данных" (TCrDatForm): its entries,
// its texts, the validation and the buttons "Подключить", "Создать"/"Перестроить" and
// "Отменить". The window only shows this state and calls these operations.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "db/bootstrap.h"

namespace velaris {
class Messages;
class Registry;
} // namespace velaris

namespace velaris::db {

class Engine;

class CrDatModel {
public:
    enum class Outcome {
        Stay,       // the dialog stays open
        Accepted,   // the dialog closes with success (connected)
        EndProgram, // the program must end ("Не могу открыть директорий ...")
    };

    // `current` is the connection the program already has, if any (null otherwise).
    CrDatModel(Registry& registry, Messages& messages, std::unique_ptr<Engine> current = nullptr,
               bool checkMode = false);
    ~CrDatModel();

    // --- Entries, filled from the settings on construction.
    bool server = false; // "Interbase SQL"; false: "Paradox"
    QString path;        // "Путь"
    QString employee;    // "Имя"
    QString department;  // "Отдел"
    bool central = true; // "центральный отдел"
    bool pack = true;    // "упаковать таблицы"
    QString user;        // "Пользователь"
    QString password;    // "Пароль": shows six asterisks until typed into
    bool passwordTyped = false;
    static inline const QString PasswordMask = QStringLiteral("******");

    // "центральный отдел" toggled: checked sets "Отдел" to 1; unchecked turns 1 into 2.
    void setCentral(bool on);

    // --- What the dialog shows.
    bool checkMode() const { return checkMode_; }
    bool rebuild() const { return rebuild_; } // "Перестроить" instead of "Создать", and the default button
    QString text() const { return text_; }
    QString caption() const { return caption_; }
    QString createCaption() const { return rebuild_ ? QStringLiteral("Перестроить") : QStringLiteral("Создать"); }

    // --- Buttons. `progress` is the dialog's status line and progress bar.
    Outcome pressConnect(BootstrapProgress* progress = nullptr);
    Outcome pressCreate(BootstrapProgress* progress = nullptr);
    // "Отменить": disconnects, so the start-up check fails.
    void cancel();

    // The connection after the dialog (null when there is none).
    Engine* engine() const { return engine_.get(); }
    std::unique_ptr<Engine> takeEngine();
    // What the last "Создать"/"Перестроить" did; none before one ran.
    const std::optional<BootstrapReport>& report() const { return report_; }

private:
    // Validates and stores the entries; Stay or EndProgram on failure.
    bool validate(Outcome& failure);
    bool connect();
    int departmentNumber() const;

    Registry& registry_;
    Messages& messages_;
    std::unique_ptr<Engine> engine_;
    bool checkMode_;
    bool rebuild_ = false;
    QString text_;
    QString caption_;
    std::optional<BootstrapReport> report_;
};

} // namespace velaris::db
