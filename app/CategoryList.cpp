/*
 * Holds the fixed, ordered list of category names that the home grid and the phrase lookup read.
 */
#include "app/CategoryList.h"

namespace app {

const std::vector<std::string>& categoryList()
{
    // Built once on the first call; C++ makes that first initialisation thread-safe. No entry
    // contains a comma, so HomeVC's cut at the first comma leaves each name whole.
    static const std::vector<std::string> list{
        "Greetings",
        "Common",
        "Emergency",
        "Shopping",
        "Accommodation",
        "Numbers",
        "Weather",
        "Health",
        "Driving",
        "Places",
        "Date",
        "Time",
        "Food",
        "Directions",
        "Transportation",
        "Professions",
        "Education",
        "Hobbies",
        "Sightseeing",
        "Colors",
        "Animals",
        "Fruits",
        "Advanced conversation",
        "Adverbs",
        "Airport",
        "Calls",
        "Clothing",
        "Common adjectives and adverbs",
        "Conjunctions",
        "Countries",
        "Easy phrases",
        "Emotions",
        "Exclamations",
        "Family members",
        "Hospital",
        "Hotel",
        "Language difficulty",
        "Law",
        "Menu",
        "Money",
        "Music",
        "Negation",
        "Opening phrases",
        "Park",
        "Phone and internet",
        "Pronouns",
        "Religions",
        "Shops",
        "Slangs",
        "Social media",
        "Sport",
        "Vegetables",
    };
    // The same vector is returned on every call and lives until the program ends.
    return list;
}

} // namespace app
