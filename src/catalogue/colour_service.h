// Colours (Colors), colour groups of articles (GrpClr with their members GrpChang),
// the colour analogue of an article, and interchangeable articles (ArtChn).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

inline constexpr int ArtChnTableNo = 8;
inline constexpr int ColorsTableNo = 39;
inline constexpr int GrpChangTableNo = 40;
inline constexpr int GrpClrTableNo = 41;
inline constexpr int NoColour = -1;       // the built-in colour "Нет"
inline constexpr int WhiteRgb = 16777215; // a new colour's display value

struct Colour {
    int ColorNo = 0;
    int Color = WhiteRgb; // 24-bit RGB
    QString Name;
};

std::vector<Colour> colours(db::Engine& engine);
QString colourName(db::Engine& engine, int colorNo);
// A new colour: the next number, white; returns the number.
int addColour(db::Engine& engine, const QString& name);
void storeColour(db::Engine& engine, const Colour& colour);
// The built-in rows (number 0 or below) are never deleted: returns false for them.
bool deleteColour(db::Engine& engine, int colorNo);

// The analogue of `artikl` for colour `colorNo`: the member of that colour in the
// group holding `artikl`, when exactly one such member exists.
std::optional<QString> colourAnalogue(db::Engine& engine, const QString& artikl, int colorNo);

struct ColourGroup {
    int GrpNo = 0;
    QString Name;
};
struct GroupMember {
    int ColorNo = 0;
    QString Artikl;
};

std::vector<ColourGroup> colourGroups(db::Engine& engine);
// A named group; returns its new number.
int addColourGroup(db::Engine& engine, const QString& name);
void renameColourGroup(db::Engine& engine, int grpNo, const QString& name);
// Deletes the group with its members.
void deleteColourGroup(db::Engine& engine, int grpNo);
std::vector<GroupMember> groupMembers(db::Engine& engine, int grpNo);
// Adds an article to a group in the given colour, or in the article's own colour
// (ClrNo) when none is given. An article or a colour twice in a group is refused.
void addGroupMember(db::Engine& engine, int grpNo, const QString& artikl, std::optional<int> colorNo = {});
void removeGroupMember(db::Engine& engine, int grpNo, int colorNo);
// The window may not close while an article is in more than one group: the refusal
// texts, one per such article.
QStringList articlesInSeveralGroups(db::Engine& engine);

// Interchangeable articles: the replacements of a main article.
QStringList replacements(db::Engine& engine, const QString& artikl);
// The articles of the main article's element type that may replace it.
QStringList replacementCandidates(db::Engine& engine, const QString& artikl);
void addReplacement(db::Engine& engine, const QString& artikl, const QString& replacement);
void removeReplacement(db::Engine& engine, const QString& artikl, const QString& replacement);

} // namespace velaris::catalogue
