// The element kind of an article (TypeProf.ElementType, the codes of table TypeEl)
// and the article limits every part of the program shares.
#pragma once

namespace velaris {

// Kind codes of table TypeEl; 0 = article unknown or empty.
enum TElementKind : int {
    etNone = 0,
    etFill = 1,
    etFrame = 2,
    etImpost = 3,
    etSash = 4,
    etReinforcement = 5,
    etOtherProfile = 6,
    etOther = 7,
    etFittings = 8,
    etAccessories = 9,
    etMullion = 10,
    etHandle = 11,
    etHinge = 12,
    etMosquitoNet = 13,
    etGlazingBar = 14,
};

// Colour of an element whose article is unknown (white).
constexpr int UnknownArticleColor = 16777215;
// Articles are short strings of at most this many characters.
constexpr int ArticleLength = 20;

} // namespace velaris
