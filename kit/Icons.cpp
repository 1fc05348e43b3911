/*
 * Builds a set of icons from SVG path data held in the code. Each function in Icons takes a colour
 * and returns a newly parsed drawable that the caller owns, so it fits the factory that CogWheel
 * expects. Stroked icons go through createOutlineIcon on a 24-unit grid, larger filled shapes
 * through filled1200 on a 1200-unit grid, and the chart icons stack shared shapes of different
 * opacity. No state is kept between calls.
 */
#include "kit/Icons.h"

namespace
{
// Rounds the caps and corners of one stroked path; width and colour are inherited from the root
// element. The data goes in unescaped, so it must not contain quotes.
juce::String roundPath (const char* d)
{
    return "<path stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\"" + juce::String (d) + "\"/>";
}

std::unique_ptr<juce::Drawable> outline (juce::Colour colour, const char* d)
{
    return createOutlineIcon (roundPath (d), colour);
}

// Each string becomes a path element of its own, so the second starts from its own first move and
// not from where the first ended.
std::unique_ptr<juce::Drawable> outline (juce::Colour colour, const char* d1, const char* d2)
{
    return createOutlineIcon (roundPath (d1) + roundPath (d2), colour);
}

// The width here overrides the 1.5 of the root element. Round caps add half of it at each end, so
// a line from 3.6 to 20.4 covers 2.4 to 21.6.
std::unique_ptr<juce::Drawable> lineStyle (juce::Colour colour, const char* d)
{
    return createOutlineIcon ("<path stroke-linecap=\"round\" stroke-width=\"2.4\" d=\"" + juce::String (d) + "\"/>",
                              colour);
}

// Without evenOdd the nonzero rule applies, and a hole has to run in the opposite direction to the
// outline around it. Either way it must share a string with that outline, since separate strings
// are filled separately.
std::unique_ptr<juce::Drawable> filled1200 (juce::Colour colour, juce::StringArray paths, bool evenOdd = false)
{
    return createPathIcon (paths, colour, 1200, evenOdd);
}

// The chart shapes share one line, the area under it, a base band and two small arrows.
const char* const chartLinePath =
    "M1.765 10.727L4.887 11.522 11.002 6.393 16.649 9.266 21.563 6.026A0.75 0.75 0 0 0 20.737 4.774L16.551 7.534 "
    "10.798 4.607 4.513 9.878 2.135 9.273A0.75 0.75 0 0 0 1.765 10.727Z";
const char* const chartAreaPath =
    "M1.3 11.2 4.55 11.95 10.95 6.6 16.65 9.5 22.9 5.6L22.9 8.9 16.65 12.8 10.95 9.9 4.55 15.25 1.3 14.5Z";
const char* const chartBandPath =
    "M1.3 14.8 4.8 14.2 8.1 15.3 11.6 13.7 15.2 15.1 18.7 14 22.7 14.9V19.2Q22.7 20 21.9 20H2.1Q1.3 20 1.3 19.2Z";
// This arrow is centred on x = 10.4 and the upward one on 13.6, each 1.6 from the middle of the
// grid, and both fit between y = 12.6 and 16.4.
const char* const chartDownPath = "M10.1 12.6L10.7 12.6Q10.85 12.6 10.85 12.75L10.85 14.55Q10.85 14.7 11 14.7L11.55 "
                                  "14.7Q11.7 14.7 11.609 14.819L10.491 16.281Q10.4 16.4 10.309 16.281L9.191 14.819Q9.1 "
                                  "14.7 9.25 14.7L9.8 14.7Q9.95 14.7 9.95 14.55L9.95 12.75Q9.95 12.6 10.1 12.6Z";
const char* const chartUpPath = "M13.15 16.25L13.15 14.45Q13.15 14.3 13 14.3L12.45 14.3Q12.3 14.3 12.391 14.181L13.509 "
                                "12.719Q13.6 12.6 13.691 12.719L14.809 14.181Q14.9 14.3 14.75 14.3L14.2 14.3Q14.05 "
                                "14.3 14.05 14.45L14.05 16.25Q14.05 16.4 13.9 16.4L13.3 16.4Q13.15 16.4 13.15 16.25Z";
// Factors on the caller's alpha. For an opaque colour the area gets 84 of 255 and the band 60,
// while the line and arrows keep the full colour.
constexpr float lineAlpha = 1.0f;
constexpr float areaAlpha = 0.330025f;
constexpr float bandAlpha = 0.235732f;
constexpr float arrowAlpha = 1.0f;
} // namespace

namespace Icons
{
// The second move is relative to the end of the upright at 12, 19.5 and leads to 19.5, 12. The bar
// then runs back to 4.5, so both strokes span 4.5 to 19.5.
std::unique_ptr<juce::Drawable> plus (juce::Colour colour)
{
    return outline (colour, "M12 4.5v15m7.5-7.5h-15");
}

// After Z the current point is the outline's start at 4, 20, so the relative move that follows
// lands on 13.6, 7.2. Changing the start would shift that inner line as well.
std::unique_ptr<juce::Drawable> pencil (juce::Colour colour)
{
    return outline (
        colour, "M4 20l1.2-4.4L15.6 5.2a2.263 2.263 0 0 1 3.2 3.2L8.4 18.8 4 20Zm9.6-12.8 3.2 3.2M5.2 15.6l3.2 3.2");
}

std::unique_ptr<juce::Drawable> cursor (juce::Colour colour)
{
    return outline (colour, "M6 3.5v15l3.9-3.5 2.9 5.5 2.2-1.1-2.9-5.4 5.9-.4L6 3.5Z");
}

// The divider starts at 4.5 and is 15 long, so it meets the top and bottom edges of the frame
// exactly.
std::unique_ptr<juce::Drawable> sidebar (juce::Colour colour)
{
    return outline (colour,
                    "M5.25 4.5h13.5A2.25 2.25 0 0 1 21 6.75v10.5a2.25 2.25 0 0 1-2.25 2.25H5.25A2.25 2.25 0 0 1 3 "
                    "17.25V6.75A2.25 2.25 0 0 1 5.25 4.5ZM9 4.5v15");
}

// The last move is relative to the end of the middle line: 16.5 back and 5.25 down, which keeps
// the three lines evenly spaced.
std::unique_ptr<juce::Drawable> menu (juce::Colour colour)
{
    return outline (colour, "M3.75 6.75h16.5M3.75 12h16.5m-16.5 5.25h16.5");
}

// The lens is two half arcs because an SVG arc whose end equals its start draws nothing. The other
// stroked circles here are built the same way.
std::unique_ptr<juce::Drawable> camera (juce::Colour colour)
{
    return outline (
        colour,
        "M3 8.25A2.25 2.25 0 0 1 5.25 6h2.1l1.5-2.25h6.3L16.65 6h2.1A2.25 2.25 0 0 1 21 8.25v9a2.25 2.25 0 0 "
        "1-2.25 2.25H5.25A2.25 2.25 0 0 1 3 17.25v-9Z",
        "M15.75 12.75a3.75 3.75 0 1 1-7.5 0 3.75 3.75 0 0 1 7.5 0Z");
}

// The spokes join the circles of radius 3.75 and 9 on the diagonals: 12 + 3.75 x 0.7071 is 14.652,
// and 12 + 9 x 0.7071 is 18.364. New radii need new spoke ends.
std::unique_ptr<juce::Drawable> lifebuoy (juce::Colour colour)
{
    return outline (colour, "M21 12a9 9 0 1 1-18 0 9 9 0 0 1 18 0ZM15.75 12a3.75 3.75 0 1 1-7.5 0 3.75 3.75 0 0 1 7.5 "
                            "0ZM14.652 9.348l3.712-3.712M9.348 9.348 5.636 5.636M9.348 14.652l-3.712 3.712M14.652 "
                            "14.652l3.712 3.712");
}

// All three strokes begin at 3, 13.5, and the last two also end at 21, 13.5, so the tray, its lip
// and the sides join without gaps.
std::unique_ptr<juce::Drawable> inbox (juce::Colour colour)
{
    return outline (colour, "M3 13.5h4.5l1.5 2.25h6l1.5-2.25H21M3 13.5v4.5a1.5 1.5 0 0 0 1.5 1.5h15a1.5 1.5 0 0 0 "
                            "1.5-1.5v-4.5M3 13.5 6 4.5h12l3 9");
}

// S mirrors the previous control point, which keeps the lids smooth at top and bottom. The pupil
// is a second path of radius 3 around 12, 12.
std::unique_ptr<juce::Drawable> eye (juce::Colour colour)
{
    return outline (
        colour, "M2.25 12C4.3 7.6 7.9 5.25 12 5.25S19.7 7.6 21.75 12C19.7 16.4 16.1 18.75 12 18.75S4.3 16.4 2.25 12Z",
        "M15 12a3 3 0 1 1-6 0 3 3 0 0 1 6 0Z");
}

// The lids use the same data as eye, so swapping the two icons does not move them. The pupil is
// left out and a diagonal from 3.75 to 20.25 added.
std::unique_ptr<juce::Drawable> eyeSlash (juce::Colour colour)
{
    return outline (colour, "M2.25 12C4.3 7.6 7.9 5.25 12 5.25S19.7 7.6 21.75 12C19.7 16.4 16.1 18.75 12 18.75S4.3 "
                            "16.4 2.25 12ZM3.75 3.75l16.5 16.5");
}

// From the lower right corner at 18, 20.25 the edge rises to the notch at 12, 16.5 and drops again
// to 6, 20.25.
std::unique_ptr<juce::Drawable> bookmark (juce::Colour colour)
{
    return outline (colour, "M7.5 3.75h9A1.5 1.5 0 0 1 18 5.25v15l-6-3.75-6 3.75v-15A1.5 1.5 0 0 1 7.5 3.75Z");
}

// Repeats the outline of bookmark and adds the same diagonal as eyeSlash; a change to either shape
// belongs in both places.
std::unique_ptr<juce::Drawable> bookmarkSlash (juce::Colour colour)
{
    return outline (
        colour, "M7.5 3.75h9A1.5 1.5 0 0 1 18 5.25v15l-6-3.75-6 3.75v-15A1.5 1.5 0 0 1 7.5 3.75ZM3.75 3.75l16.5 16.5");
}

// The small circle around 7.5, 7.5 is stroked like the body, so it shows as a ring and not as a
// cut-out.
std::unique_ptr<juce::Drawable> tag (juce::Colour colour)
{
    return outline (colour, "M3.75 3.75H11l9.25 9.25-7.25 7.25-9.25-9.25V3.75Z",
                    "M8.625 7.5a1.125 1.125 0 1 1-2.25 0 1.125 1.125 0 0 1 2.25 0Z");
}

// Three copies of one star at different sizes, with tips 6.75, 3.75 and 2.25 from their centres.
// The control points lie at 0.18 of that distance along each axis, 1.215 for the largest, which
// gives the sides their inward curve.
std::unique_ptr<juce::Drawable> sparkles (juce::Colour colour)
{
    return outline (
        colour,
        "M9.75 6.75Q10.965 12.285 16.5 13.5Q10.965 14.715 9.75 20.25Q8.535 14.715 3 13.5Q8.535 12.285 9.75 6.75ZM17.25 "
        "3Q17.925 6.075 21 6.75Q17.925 7.425 17.25 10.5Q16.575 7.425 13.5 6.75Q16.575 6.075 17.25 3ZM18 15Q18.405 "
        "16.845 20.25 17.25Q18.405 17.655 18 19.5Q17.595 17.655 15.75 17.25Q17.595 16.845 18 15Z");
}

// Coordinates that follow a move are drawn as lines, so "m0 0 4.5-4.5" stays at the foot of the
// shaft and draws the right half of the arrowhead.
std::unique_ptr<juce::Drawable> download (juce::Colour colour)
{
    return outline (colour, "M3.75 15v3A2.25 2.25 0 0 0 6 20.25h12A2.25 2.25 0 0 0 20.25 18v-3M12 3.75V15m0 0 "
                            "4.5-4.5M12 15l-4.5-4.5");
}

// Both waves are quarter circles around 12, 12, with radii 3.75 and 7.5. In the packed notation a
// second decimal point starts a new number, so ".75.75" is two values.
std::unique_ptr<juce::Drawable> speaker (juce::Colour colour)
{
    return outline (colour,
                    "M3.75 9.75v4.5a.75.75 0 0 0 .75.75H7.5l4.5 3.75V5.25L7.5 9H4.5a.75.75 0 0 0-.75.75ZM14.652 "
                    "9.348a3.75 3.75 0 0 1 0 5.304M17.303 6.697a7.5 7.5 0 0 1 0 10.606");
}

// The tail leaves the lower edge at x = 10.5, reaches its tip at 6, 20.25 and goes straight up to
// the edge again.
std::unique_ptr<juce::Drawable> speechBubble (juce::Colour colour)
{
    return outline (colour,
                    "M4.5 4.5h15A1.5 1.5 0 0 1 21 6v9a1.5 1.5 0 0 1-1.5 1.5h-9L6 20.25V16.5H4.5A1.5 1.5 0 0 1 3 "
                    "15V6a1.5 1.5 0 0 1 1.5-1.5Z");
}

std::unique_ptr<juce::Drawable> barChart (juce::Colour colour)
{
    return outline (colour, "M4.5 13.5h3v6h-3zM10.5 9h3v10.5h-3zM16.5 4.5h3v15h-3z");
}

// The second arc and arrowhead are the first pair turned half round, each coordinate being 24
// minus its counterpart. Both arcs lie on a circle of radius 7.5 around 12, 12.
std::unique_ptr<juce::Drawable> refresh (juce::Colour colour)
{
    return outline (colour, "M4.952 9.435A7.5 7.5 0 0 1 19.048 9.435M20.634 6.037 19.048 9.435 15.65 7.85M19.048 "
                            "14.565A7.5 7.5 0 0 1 4.952 14.565M3.366 17.963 4.952 14.565 8.35 16.15");
}

// The lower two bands are the same shape 190 units apart, so moving one means adding the same
// amount to each of its y values.
std::unique_ptr<juce::Drawable> layers (juce::Colour colour)
{
    return filled1200 (
        colour, { "M635.8 187.9L1024.2 382.1Q1060 400 1024.2 417.9L635.8 612.1Q600 630 564.2 612.1L175.8 417.9Q140 400 "
                  "175.8 382.1L564.2 187.9Q600 170 635.8 187.9ZM147.6 634.7L600 860.9 1052.4 634.7A50 50 0 0 0 1007.6 "
                  "545.3L600 749.1 192.4 545.3A50 50 0 0 0 147.6 634.7ZM147.6 824.7L600 1050.9 1052.4 824.7A50 50 0 0 "
                  "0 1007.6 735.3L600 939.1 192.4 735.3A50 50 0 0 0 147.6 824.7Z" });
}

// The four brackets mirror each other around 600, with 150 facing 1050 and 420 facing 780, so an
// edit to one has to be carried to the other three.
std::unique_ptr<juce::Drawable> frameCorners (juce::Colour colour)
{
    return filled1200 (
        colour, { "M150 420L150 260Q150 150 260 150L420 150Q470 150 470 200Q470 250 420 250L280 250Q250 250 250 "
                  "280L250 420Q250 470 200 470Q150 470 150 420ZM950 420L950 280Q950 250 920 250L780 250Q730 250 730 "
                  "200Q730 150 780 150L940 150Q1050 150 1050 260L1050 420Q1050 470 1000 470Q950 470 950 420ZM250 "
                  "780L250 920Q250 950 280 950L420 950Q470 950 470 1000Q470 1050 420 1050L260 1050Q150 1050 150 "
                  "940L150 780Q150 730 200 730Q250 730 250 780ZM1050 780L1050 940Q1050 1050 940 1050L780 1050Q730 1050 "
                  "730 1000Q730 950 780 950L920 950Q950 950 950 920L950 780Q950 730 1000 730Q1050 730 1050 780Z" });
}

// Relies on the even-odd rule within one string: the area between the two squares is crossed once
// and filled, the inside twice and left open, and the letter three times and filled again.
std::unique_ptr<juce::Drawable> textFrame (juce::Colour colour)
{
    return filled1200 (
        colour,
        { "M320 150L880 150Q1050 150 1050 320L1050 880Q1050 1050 880 1050L320 1050Q150 1050 150 880L150 320Q150 150 "
          "320 150ZM330 250L870 250Q950 250 950 330L950 870Q950 950 870 950L330 950Q250 950 250 870L250 330Q250 250 "
          "330 250ZM405 390L795 390Q820 390 820 415L820 465Q820 490 795 490L650 490L650 795Q650 820 625 820L575 "
          "820Q550 820 550 795L550 490L405 490Q380 490 380 465L380 415Q380 390 405 390Z" },
        true);
}

// The ring needs no even-odd rule: its inner circle of radius 45 has the opposite sweep flag to
// the outer one of 115, so the windings cancel in the middle.
std::unique_ptr<juce::Drawable> compass (juce::Colour colour)
{
    return filled1200 (colour,
                       { "M590 90L610 90Q640 90 640 120L640 200Q640 230 610 230L590 230Q560 230 560 200L560 120Q560 90 "
                         "590 90ZM715 330A115 115 0 1 1 485 330A115 115 0 1 1 715 330ZM645 330A45 45 0 1 0 555 330A45 "
                         "45 0 1 0 645 330ZM576.1 562.9L318.4 1078.2Q305 1105 277.8 1092.4L267.2 1087.6Q240 1075 250.3 "
                         "1046.8L473.1 438.8Q480 420 499.8 417.2L565.2 407.8Q585 405 585 425L585 525Q585 545 576.1 "
                         "562.9ZM634.8 407.8L690.3 415.8Q720 420 730.3 448.2L949.7 1046.8Q960 1075 932.8 1087.6L913.2 "
                         "1096.6Q895 1105 886.1 1087.1L623.9 562.9Q615 545 615 525L615 425Q615 405 634.8 407.8Z" });
}

// The ring's inner circle runs against its outer one to form the hole. In the second string, the
// arc's ends are 600 apart, twice its radius, so the bowl is exactly half a disc.
std::unique_ptr<juce::Drawable> dish (juce::Colour colour)
{
    return filled1200 (
        colour,
        { "M990 300A120 120 0 1 1 750 300A120 120 0 1 1 990 300ZM930 300A60 60 0 1 0 810 300A60 60 0 1 0 930 300Z",
          "M307.9 427.9A300 300 0 0 0 732.1 852.1ZM587.4 623.1L768.4 447.1A35 35 0 0 0 719.6 396.9L538.6 572.9A35 35 0 "
          "0 0 587.4 623.1ZM485 965L585 965Q600 965 609.1 976.9L684.8 1075.2Q700 1095 675 1095L395 1095Q370 1095 385.2 "
          "1075.2L460.9 976.9Q470 965 485 965Z" });
}

// A lower-case move at the start of a path counts as absolute. As each bar has its own string, the
// second really starts at 750, which is the first bar shifted by 400.
std::unique_ptr<juce::Drawable> pause (juce::Colour colour)
{
    return filled1200 (colour, { "m350 237.5h100c48.324 0 87.5 48.324 87.5 87.5v550c0 48.324-39.176 87.5-87.5 "
                                 "87.5h-100c-48.324 0-87.5-48.324-87.5-87.5v-550c0-48.324 39.176-87.5 87.5-87.5z",
                                 "m750 237.5h100c48.324 0 87.5 48.324 87.5 87.5v550c0 48.324-39.176 87.5-87.5 "
                                 "87.5h-100c-48.324 0-87.5-48.324-87.5-87.5v-550c0-48.324 39.176-87.5 87.5-87.5z" });
}

// A dot and three mirrored pairs of arcs. Each arc is 72 thick, such as 266 - 194, and its ends
// are rounded with half of that, 36. Successive arcs are 140 further out.
std::unique_ptr<juce::Drawable> broadcast (juce::Colour colour)
{
    return filled1200 (
        colour,
        { "M695 600A95 95 0 1 1 505 600A95 95 0 1 1 695 600Z",
          "M809.6 763.8A266 266 0 0 0 809.6 436.2A36 36 0 0 0 752.9 480.6A194 194 0 0 1 752.9 719.4A36 36 0 0 0 809.6 "
          "763.8Z",
          "M390.4 436.2A266 266 0 0 0 390.4 763.8A36 36 0 0 0 447.1 719.4A194 194 0 0 1 447.1 480.6A36 36 0 0 0 390.4 "
          "436.2Z",
          "M919.9 850A406 406 0 0 0 919.9 350A36 36 0 0 0 863.2 394.4A334 334 0 0 1 863.2 805.6A36 36 0 0 0 919.9 850Z",
          "M280.1 350A406 406 0 0 0 280.1 850A36 36 0 0 0 336.8 805.6A334 334 0 0 1 336.8 394.4A36 36 0 0 0 280.1 350Z",
          "M1030.3 936.2A546 546 0 0 0 1030.3 263.8A36 36 0 0 0 973.5 308.2A474 474 0 0 1 973.5 891.8A36 36 0 0 0 "
          "1030.3 936.2Z",
          "M169.7 263.8A546 546 0 0 0 169.7 936.2A36 36 0 0 0 226.5 891.8A474 474 0 0 1 226.5 308.2A36 36 0 0 0 169.7 "
          "263.8Z" });
}

// The cross runs anticlockwise inside a clockwise disc, so the nonzero rule leaves it open.
// Reversing either one would fill it in.
std::unique_ptr<juce::Drawable> deleteCircle (juce::Colour colour)
{
    return filled1200 (
        colour,
        { "M1100 600A500 500 0 1 1 100 600A500 500 0 1 1 1100 600ZM687.7 600L778.2 509.5Q820.6 467.1 778.2 424.6L775.4 "
          "421.8Q732.9 379.4 690.5 421.8L600 512.3L509.5 421.8Q467.1 379.4 424.6 421.8L421.8 424.6Q379.4 467.1 421.8 "
          "509.5L512.3 600L421.8 690.5Q379.4 732.9 421.8 775.4L424.6 778.2Q467.1 820.6 509.5 778.2L600 687.7L690.5 "
          "778.2Q732.9 820.6 775.4 778.2L778.2 775.4Q820.6 732.9 778.2 690.5L687.7 600Z" });
}

// Each loop is 254 - 142 = 112 thick, with its hole wound the other way. The right loop is the
// left one turned half round, which keeps those directions, where a mirror image would swap them.
std::unique_ptr<juce::Drawable> infinity (juce::Colour colour)
{
    return filled1200 (
        colour,
        { "M676.9 600L512.9 425.8A254 254 0 1 0 512.9 774.2ZM523.1 600L431.4 697.4A142 142 0 1 1 431.4 502.6ZM523.1 "
          "600L687.1 774.2A254 254 0 1 0 687.1 425.8ZM676.9 600L768.6 502.6A142 142 0 1 1 768.6 697.4Z" });
}

// The band between radii 410 and 310 is 100 wide, matching the cap of radius 50 at its open end;
// the other end widens into the arrowhead.
std::unique_ptr<juce::Drawable> update (juce::Colour colour)
{
    return filled1200 (colour, { "M214.7 479.8A410 410 0 1 0 740.2 234.7L767.6 159.6 563.4 223.6 678.7 403.9 706 "
                                 "328.7A310 310 0 1 1 308.7 514A50 50 0 0 0 214.7 479.8Z" });
}

// The circle's data continues the same d attribute after the gear's closing Z, which works because
// circlePathData begins with an absolute move. As a separate path element it would be painted over
// the gear instead of cutting it.
std::unique_ptr<juce::Drawable> cog (juce::Colour colour)
{
    // Gear and centre circle form one path; the gear runs the other way round, so the circle is a hole.
    return createFilledIcon (
        "<path d=\"M22.271 13.833L22.271 10.167Q22.271 9.817 21.921 9.796L20 9.682Q19.65 9.661 19.516 9.338L19.198 "
        "8.568Q19.064 8.244 19.296 7.982L20.574 6.543Q20.806 6.281 20.559 6.034L17.966 3.441Q17.719 3.194 17.457 "
        "3.426L16.018 4.704Q15.756 4.936 15.432 4.802L14.662 4.484Q14.339 4.35 14.318 4L14.204 2.079Q14.183 1.729 "
        "13.833 1.729L10.167 1.729Q9.817 1.729 9.796 2.079L9.682 4Q9.661 4.35 9.338 4.484L8.568 4.802Q8.244 4.936 "
        "7.982 4.704L6.543 3.426Q6.281 3.194 6.034 3.441L3.441 6.034Q3.194 6.281 3.426 6.543L4.704 7.982Q4.936 8.244 "
        "4.802 8.568L4.484 9.338Q4.35 9.661 4 9.682L2.079 9.796Q1.729 9.817 1.729 10.167L1.729 13.833Q1.729 14.183 "
        "2.079 14.204L4 14.318Q4.35 14.339 4.484 14.662L4.802 15.432Q4.936 15.756 4.704 16.018L3.426 17.457Q3.194 "
        "17.719 3.441 17.966L6.034 20.559Q6.281 20.806 6.543 20.574L7.982 19.296Q8.244 19.064 8.568 19.198L9.338 "
        "19.516Q9.661 19.65 9.682 20L9.796 21.921Q9.817 22.271 10.167 22.271L13.833 22.271Q14.183 22.271 14.204 "
        "21.921L14.318 20Q14.339 19.65 14.662 19.516L15.432 19.198Q15.756 19.064 16.018 19.296L17.457 20.574Q17.719 "
        "20.806 17.966 20.559L20.559 17.966Q20.806 17.719 20.574 17.457L19.296 16.018Q19.064 15.756 19.198 "
        "15.432L19.516 14.662Q19.65 14.339 20 14.318L21.921 14.204Q22.271 14.183 22.271 13.833Z" +
            circlePathData (12.0f, 12.0f, 4.8f) + "\"/>",
        colour);
}

std::unique_ptr<juce::Drawable> dot (juce::Colour colour)
{
    return createFilledIcon ("<path d=\"" + circlePathData (12.0f, 12.0f, 8.5f) + "\"/>", colour);
}

// With the even-odd rule, the circle of radius 36 inside the handle becomes a hole whichever way
// it runs. The remaining parts lie apart from the handle and are filled normally.
std::unique_ptr<juce::Drawable> brush (juce::Colour colour)
{
    return filled1200 (
        colour,
        { "M114.6 137.9L137.9 114.6Q176.8 75.7 217 113.2L587.7 459.5Q595.1 466.4 588 473.4L473.4 588Q466.4 595.1 459.5 "
          "587.7L113.2 217Q75.7 176.8 114.6 137.9ZM245 209A36 36 0 1 1 173 209A36 36 0 1 1 245 209ZM471.3 636.1L636.1 "
          "471.3Q650.2 457.2 664.3 471.3L732.6 539.5Q746.7 553.7 732.6 567.8L567.8 732.6Q553.7 746.7 539.5 732.6L471.3 "
          "664.3Q457.2 650.2 471.3 636.1ZM576.7 778.9L778.9 576.7C875.4 645.6 990.3 769.7 1027.1 916.8L1073.1 "
          "1073.1L916.8 1027.1C769.7 990.3 645.6 875.4 576.7 778.9Z" },
        true);
}

// The half disc overrides the root's stroke and its missing fill. Its radius of 8.25 is the ring's
// 9 less half the 1.5 stroke, so it ends at the ring's inner edge.
std::unique_ptr<juce::Drawable> themeToggle (juce::Colour colour)
{
    return createOutlineIcon (roundPath ("M21 12a9 9 0 1 1-18 0 9 9 0 0 1 18 0Z") + "<path stroke=\"none\" fill=\"" +
                                  colourToSvgHex (colour) + "\" d=\"M12 3.75a8.25 8.25 0 0 1 0 16.5Z\"/>",
                              colour);
}

std::unique_ptr<juce::Drawable> menuCompact (juce::Colour colour)
{
    return createOutlineIcon ("<path stroke-linecap=\"round\" d=\"M5 8h14M5 12h14M5 16h14\"/>", colour);
}

std::unique_ptr<juce::Drawable> lineFlat (juce::Colour colour)
{
    return lineStyle (colour, "M3.6 12 L20.4 12");
}

// SVG y values grow downwards, so going from 15.6 to 8.4 rises to the right. lineSteep spans the
// same width from 18 to 6, and both cross the middle at 12, 12.
std::unique_ptr<juce::Drawable> lineRising (juce::Colour colour)
{
    return lineStyle (colour, "M3.6 15.6 L20.4 8.4");
}

std::unique_ptr<juce::Drawable> lineSteep (juce::Colour colour)
{
    return lineStyle (colour, "M3.6 18 L20.4 6");
}

// The quadratic curve between x = 11 and 13 rounds the bend from the level part into the falling
// one.
std::unique_ptr<juce::Drawable> lineKnee (juce::Colour colour)
{
    return lineStyle (colour, "M3.6 7.5 L11 7.5 Q12.1 7.5 13 8.5 L20.4 16.5");
}

// The shape is one filled outline: the shaft is 100 thick, the difference of the arc radii 300 and
// 200, and its free end is rounded with radius 50.
std::unique_ptr<juce::Drawable> undo (juce::Colour colour)
{
    return filled1200 (colour, { "M420 400H700A300 300 0 0 1 700 1000H480A50 50 0 0 1 480 900H700A200 200 0 0 0 700 "
                                 "500H420V620L150 450L420 280Z" });
}

// The mirror image of undo, with each x value being 1200 minus its counterpart. Mirroring also
// reverses the arcs, so their sweep flags are flipped.
std::unique_ptr<juce::Drawable> redo (juce::Colour colour)
{
    return filled1200 (colour, { "M780 400H500A300 300 0 0 0 500 1000H720A50 50 0 0 0 720 900H500A200 200 0 0 1 500 "
                                 "500H780V620L1050 450L780 280Z" });
}

// The order of the list is the painting order, so the band lies lowest and the translucent area
// goes over the line.
std::unique_ptr<juce::Drawable> chartLineArea (juce::Colour colour)
{
    return createMultiColourIcon (
        { { chartBandPath, bandAlpha }, { chartLinePath, lineAlpha }, { chartAreaPath, areaAlpha } }, colour);
}

std::unique_ptr<juce::Drawable> chartLineShade (juce::Colour colour)
{
    return createMultiColourIcon ({ { chartLinePath, lineAlpha }, { chartAreaPath, areaAlpha } }, colour);
}

// The line is itself a filled outline, because createMultiColourIcon sets fills and no strokes.
// Its ends are arcs of radius 0.75, which gives it the 1.5 width of the stroked icons.
std::unique_ptr<juce::Drawable> chartLine (juce::Colour colour)
{
    return createMultiColourIcon ({ { chartLinePath, lineAlpha } }, colour);
}

std::unique_ptr<juce::Drawable> chartLineRange (juce::Colour colour)
{
    return createMultiColourIcon (
        { { chartLinePath, lineAlpha }, { chartDownPath, arrowAlpha }, { chartUpPath, arrowAlpha } }, colour);
}

// Both shapes here are translucent, so even an opaque colour lets the background show through this
// icon.
std::unique_ptr<juce::Drawable> chartArea (juce::Colour colour)
{
    return createMultiColourIcon ({ { chartAreaPath, areaAlpha }, { chartBandPath, bandAlpha } }, colour);
}
} // namespace Icons
