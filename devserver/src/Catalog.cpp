/*
 * Serves the lobby's fixed game data from static tables that are built on the first call and
 * constant from then on, so the references and pointers handed out stay valid until the program
 * ends. Lookups by id scan a table from the front and give nullptr for an unknown id. Two helpers
 * turn a count of games into a level and a level into its title.
 */
#include "Catalog.h"

#include <algorithm>

namespace devserver {

// Rows are filled by position in the order of ZoneInfo's fields, so a field added in the middle of
// the struct shifts the values after it. A row that stops early keeps the struct's defaults: zone
// 3 gets 8 for maxTables, while zone 1 names 20.
const std::vector<ZoneInfo>& Catalog::zones() {
    // Types as the lobby lists them: 1 and 2 the table zones, 3 the friend rooms and matches.
    static const std::vector<ZoneInfo> z = {
        {1, "新手场", 1, 0, 5, 100, 150000, 2000, "2千", "携带100至15万", 0, true, true, "blinds=5/10\nseats=6",
         20},
        {2, "初级场", 1, 0, 50, 1000, 500000, 20000, "2万", "携带1000至50万", 0, false, true, "blinds=50/100",
         4},
        {3, "中级场", 2, 0, 500, 10000, 0, 200000, "20万", "携带1万以上", 0, true, true, "blinds=500/1000"},
        {4, "高级场", 2, 0, 5000, 100000, 0, 2000000, "200万", "携带10万以上", 0, false, true, "", 1},
        {9, "好友房", 3, 1, 10, 200, 0, 5000, "5千", "和好友一起玩", 0, true, true, "friend=1"},
        {10, "好友高级房", 3, 1, 100, 2000, 0, 50000, "5万", "和好友一起玩", 0, true, true, "friend=1"},
        {11, "比赛场", 3, 2, 0, 0, 0, 0, "", "门票1张", 1, false, false, "match=1"},
        {12, "大奖赛", 3, 2, 0, 0, 0, 0, "", "门票5张", 5, false, false, "match=1"},
    };
    return z;
}

const ZoneInfo* Catalog::zone(int id) {
    for (auto& z : zones()) {
        if (z.id == id) return &z;
    }
    return nullptr;
}

const std::vector<ProductInfo>& Catalog::products() {
    static const std::vector<ProductInfo> p = {
        {1, 10000, 6, 1, "chips", "1万筹码", "6元购买1万筹码"},
        {2, 60000, 30, 2, "chips", "6万筹码", "30元购买6万筹码"},
        {3, 150000, 68, 3, "chips", "15万筹码", "68元购买15万筹码"},
        {11, 1, 2, 4, "ticket", "比赛门票", "2元购买1张比赛门票"},
    };
    return p;
}

const ProductInfo* Catalog::product(int id) {
    for (auto& p : products()) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

const std::vector<ActivityInfo>& Catalog::activities() {
    static const std::vector<ActivityInfo> a = {
        {1, "官方网站", "访问官方网站领取200筹码", "innerbrowser", "{web}/static/activity/site.html",
         "client", 200, 0, "", ""},
        {2, "分享得筹码", "分享给好友领取1000筹码", "", "", "share", 1000, 0, "weixin",
         "sendSession url 德州扑克 {web}/static/activity/share.html"},
        {3, "看视频领筹码", "看一段视频领取500筹码", "", "", "video", 500, 0, "videoad", ""},
        {4, "幸运转盘", "每天转一次，最高10000筹码", "", "", "zhuanpan", 0, 0, "zhuanpan", "4"},
        {5, "每日福利", "每天领取300筹码", "", "", "server", 0, 300, "", ""},
    };
    return a;
}

const ActivityInfo* Catalog::activity(int id) {
    for (auto& a : activities()) {
        if (a.id == id) return &a;
    }
    return nullptr;
}

// The second number must be the id of a match zone in zones(), here 11 or 12.
const std::vector<MatchInfo>& Catalog::matches() {
    static const std::vector<MatchInfo> m = {
        {1, 11, "每日快速赛", 20, 0, "ticket", 1, "冠军10万筹码"},
        {2, 11, "筹码积分赛", 21, 0, "chips", 2000, "冠军5万筹码"},
        {3, 12, "周末大奖赛", 20, 6, "ticket", 5, "冠军100万筹码"},
    };
    return m;
}

const MatchInfo* Catalog::match(int id) {
    for (auto& m : matches()) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

// The weights add up to 100, so each reads as a percentage: 10000 chips has 1, nothing won has 20.
const std::vector<WheelPrize>& Catalog::wheel() {
    // Clockwise from the top, as tools/artgen draws the wheel: the texts there name these values.
    static const std::vector<WheelPrize> w = {
        {500, 24}, {1000, 14}, {2000, 6}, {0, 20}, {5000, 2}, {800, 18}, {10000, 1}, {300, 15},
    };
    return w;
}

const std::vector<int64_t>& Catalog::dailyGifts() {
    static const std::vector<int64_t> g = {500, 1000, 1500, 2000, 3000, 4000, 6000};
    return g;
}

// One level per 20 games: 0 to 19 give 1, 20 gives 2, 180 and more give 10. The cap applies in 64
// bits, before the cast, so a huge count cannot overflow int.
int Catalog::levelFor(int64_t gamesPlayed) {
    return static_cast<int>(std::min<int64_t>(10, 1 + std::max<int64_t>(0, gamesPlayed) / 20));
}

const char* Catalog::levelName(int level) {
    static const char* names[] = {"新手", "入门", "业余", "熟练", "高手",
                                  "专家", "大师", "宗师", "传奇", "赌神"};
    // Levels out of range are clamped, so 0 gives the first title and 11 the tenth.
    if (level < 1) level = 1;
    if (level > 10) level = 10;
    return names[level - 1];
}

}  // namespace devserver
