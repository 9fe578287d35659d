/*
 * Stores and reads players, scores, friends and achievements through prepared statements, each
 * function taking one connection and opening its own transaction. prepareBoardStatements registers
 * the STATEMENTS table by name, and every other function calls those names, so it must run first
 * on each connection. Writes use a committing work transaction. The three views use a read-only
 * repeatable-read transaction, so the total and the rows come from one snapshot. Single lookups
 * run without a transaction. Board rows share the ROW_COLUMNS layout, which rowOf turns into a
 * BoardRow.
 */
#include "server/Board.h"

#include "server/Tokens.h"

#include <algorithm>
#include <sstream>

namespace {

// Ranks up to here are read straight off the rank index; deeper ones start from the counts.
constexpr int64_t PLAIN_OFFSET_MAX = 200;
// How many friend codes registerPlayer tries before it lets the unique_violation through.
constexpr int REGISTER_ATTEMPTS = 5;

// The column order rowOf reads is player, name, score, details joined by commas, then upload time
// in whole epoch seconds; friend_rows adds the rank as a sixth column.
constexpr const char* ROW_COLUMNS =
    "s.player, p.name, s.score, array_to_string(s.details, ','), extract(epoch FROM s.uploaded_at)::bigint";

// Every ranked query orders by score descending, then seq, so of equal scores the earlier upload
// ranks higher; replace_score draws a new seq, so a replaced score ranks behind older equal ones.
// insert_score returns no row when the player already has a score on that board. In friend_rows a
// band is score >> 8, 256 scores wide. For a score of 600 (band 2, scores 512..767), the rank is
// 1, plus the rows of higher bands, plus the counts of scores 601..767, plus the equal scores with
// a lower seq.
const std::pair<const char*, std::string> STATEMENTS[] = {
    {"player_by_token", "SELECT id, name, friend_code FROM players WHERE token_hash = $1"},
    {"register", "INSERT INTO players(token_hash, friend_code, name) VALUES ($1, $2, $3) RETURNING id"},
    {"rename", "UPDATE players SET name = $2 WHERE id = $1"},
    {"delete_player", "DELETE FROM players WHERE id = $1"},
    {"board_id", "SELECT id FROM boards WHERE name = $1"},
    {"insert_score", "INSERT INTO scores(board, player, score, details) VALUES ($1, $2, $3, $4::int[]) "
                     "ON CONFLICT (board, player) DO NOTHING RETURNING seq, extract(epoch FROM uploaded_at)::bigint"},
    {"own_score", "SELECT score, seq, extract(epoch FROM uploaded_at)::bigint FROM scores "
                  "WHERE board = $1 AND player = $2 FOR UPDATE"},
    {"replace_score", "UPDATE scores SET score = $3, details = $4::int[], seq = nextval('score_seq'), uploaded_at = now() "
                      "WHERE board = $1 AND player = $2 RETURNING seq, extract(epoch FROM uploaded_at)::bigint"},
    {"rank", "SELECT score_rank($1, $2, $3)"},
    {"own_rank", "SELECT score_rank(board, score, seq) FROM scores WHERE board = $1 AND player = $2"},
    {"total", "SELECT COALESCE(sum(n), 0)::bigint FROM score_bands WHERE board = $1"},
    {"rows_from_top", std::string("SELECT ") + ROW_COLUMNS +
                          " FROM (SELECT * FROM scores WHERE board = $1 ORDER BY score DESC, seq OFFSET $2 LIMIT $3) s"
                          " JOIN players p ON p.id = s.player ORDER BY s.score DESC, s.seq"},
    {"rows_from_rank", std::string("SELECT ") + ROW_COLUMNS +
                           " FROM score_at_rank($1, $2) k, LATERAL (SELECT * FROM scores WHERE board = $1 AND "
                           "score <= k.at_score ORDER BY score DESC, seq OFFSET $2 - 1 - k.above LIMIT $3) s"
                           " JOIN players p ON p.id = s.player ORDER BY s.score DESC, s.seq"},
    // The friends' ranks as score_rank gives them, but with the running sum over the bands made
    // once for the view, not once per friend.
    {"friend_rows", std::string("WITH bands AS (SELECT band, sum(n) OVER (ORDER BY band DESC) - n AS above "
                                "FROM score_bands WHERE board = $1) SELECT ") + ROW_COLUMNS +
                        ", 1 + b.above"
                        " + COALESCE((SELECT sum(c.n) FROM score_counts c WHERE c.board = $1 AND c.score > s.score"
                        " AND c.score <= ((s.score >> 8) << 8) + 255), 0)::bigint"
                        " + (SELECT count(*) FROM scores t WHERE t.board = $1 AND t.score = s.score AND t.seq < s.seq)"
                        " FROM scores s JOIN players p ON p.id = s.player JOIN bands b ON b.band = s.score >> 8"
                        " WHERE s.board = $1 AND s.player IN (SELECT $2::bigint UNION SELECT friend FROM friends"
                        " WHERE player = $2) ORDER BY s.score DESC, s.seq"},
    {"player_by_code", "SELECT id, name, friend_code FROM players WHERE friend_code = $1"},
    {"friend_count", "SELECT count(*) FROM friends WHERE player = $1"},
    {"add_friend", "INSERT INTO friends(player, friend) VALUES ($1, $2) ON CONFLICT DO NOTHING"},
    {"remove_friend", "DELETE FROM friends WHERE player = $1 AND friend = $2"},
    {"friends_of", "SELECT p.id, p.name, p.friend_code FROM friends f JOIN players p ON p.id = f.friend "
                   "WHERE f.player = $1 ORDER BY f.created_at, p.id"},
    {"store_achievement", "INSERT INTO achievements(player, id, unlocked_at) VALUES ($1, $2, $3) "
                          "ON CONFLICT (player, id) DO UPDATE SET unlocked_at = "
                          "LEAST(achievements.unlocked_at, EXCLUDED.unlocked_at)"},
    {"achievements_of", "SELECT id, unlocked_at FROM achievements WHERE player = $1 ORDER BY unlocked_at, id"},
    {"schema_version", "SELECT COALESCE(max(version), 0) FROM schema_version"},
};

// Builds the PostgreSQL array literal that insert_score and replace_score cast with ::int[]: {3,
// -1} gives "{3,-1}", and an empty vector gives "{}".
std::string detailsArray(const std::vector<int32_t>& details)
{
    std::string text = "{";
    for (size_t i = 0; i < details.size(); ++i)
        text += (i ? "," : "") + std::to_string(details[i]);
    return text + "}";
}

// Reverses array_to_string: "3,-1" gives {3, -1}. An empty string gives an empty vector because
// getline reads no item, and text that is not a number makes stol throw.
std::vector<int32_t> detailsOf(const std::string& text)
{
    std::vector<int32_t> details;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        details.push_back(static_cast<int32_t>(std::stol(item)));
    return details;
}

// The rank is passed in because ROW_COLUMNS has no rank column; callers take it from position or
// from friend_rows' extra column.
BoardRow rowOf(const pqxx::row& row, int64_t rank)
{
    BoardRow out;
    out.rank = rank;
    out.player = row[0].as<int64_t>();
    out.name = row[1].as<std::string>();
    out.score = row[2].as<int32_t>();
    out.details = detailsOf(row[3].as<std::string>());
    out.uploadedAt = row[4].as<int64_t>();
    return out;
}

// Reads ranks first..last (both within the board) in the open transaction.
std::vector<BoardRow> rowsBetween(pqxx::transaction_base& tx, int board, int64_t first, int64_t last)
{
    std::vector<BoardRow> rows;
    if (last < first)
        return rows;
    // For example, first 201 and last 250 give count 50 and offset 200, so rows_from_top runs;
    // first 202 gives offset 201, so rows_from_rank runs.
    const int64_t count = last - first + 1;
    const pqxx::result result = first - 1 <= PLAIN_OFFSET_MAX
                                    ? tx.exec_prepared("rows_from_top", board, first - 1, count)
                                    : tx.exec_prepared("rows_from_rank", board, first, count);
    // Each row's rank is first plus its index, which holds because both queries return rows in
    // score-then-seq order.
    for (const pqxx::row& row : result)
        rows.push_back(rowOf(row, first + static_cast<int64_t>(rows.size())));
    return rows;
}

// Sums the per-band counts instead of counting scores; COALESCE makes an empty board 0.
int64_t totalOf(pqxx::transaction_base& tx, int board)
{
    return tx.exec_prepared1("total", board)[0].as<int64_t>();
}

using ReadTransaction = pqxx::transaction<pqxx::isolation_level::repeatable_read, pqxx::readwrite_policy::read_only>;

} // namespace

// Must run on every new connection before any other function here, since those call the statements
// only by name.
void prepareBoardStatements(pqxx::connection& connection)
{
    for (const auto& [name, sql] : STATEMENTS)
        connection.prepare(name, sql);
}

// A single read needs no transaction; returns nullopt when no player has this hash.
std::optional<Player> playerByTokenHash(pqxx::connection& connection, const std::string& hash)
{
    pqxx::nontransaction tx(connection);
    const pqxx::result result = tx.exec_prepared("player_by_token", hash);
    if (result.empty())
        return std::nullopt;
    return Player{result[0][0].as<int64_t>(), result[0][1].as<std::string>(), result[0][2].as<std::string>()};
}

Player registerPlayer(pqxx::connection& connection, const std::string& tokenHash, const std::string& name)
{
    // Each attempt draws a new code and opens a new transaction, because a failed statement aborts
    // the transaction it ran in. A default name is built from that attempt's code. Any
    // unique_violation is retried, and the fifth one is rethrown.
    for (int attempt = 1;; ++attempt) {
        const std::string code = newFriendCode();
        const std::string shown = name.empty() ? "Player " + code : name;
        try {
            pqxx::work tx(connection);
            const int64_t id = tx.exec_prepared1("register", tokenHash, code, shown)[0].as<int64_t>();
            tx.commit();
            return Player{id, shown, code};
        } catch (const pqxx::unique_violation&) {
            if (attempt == REGISTER_ATTEMPTS)
                throw;
        }
    }
}

void renamePlayer(pqxx::connection& connection, int64_t player, const std::string& name)
{
    pqxx::work tx(connection);
    tx.exec_prepared("rename", player, name);
    tx.commit();
}

void deletePlayer(pqxx::connection& connection, int64_t player)
{
    pqxx::work tx(connection);
    tx.exec_prepared("delete_player", player);
    tx.commit();
}

int boardId(pqxx::connection& connection, const std::string& name)
{
    pqxx::nontransaction tx(connection);
    const pqxx::result result = tx.exec_prepared("board_id", name);
    return result.empty() ? 0 : result[0][0].as<int>();
}

// A first score is inserted and leaves previousRank at 0. Otherwise own_score locks the player's
// row, so two uploads by one player run one after the other, and the old rank is read before any
// change. With keepBest, only a strictly higher score replaces: an old 500 and a new 500 keep the
// old score, its time and its seq, and rank equals previousRank. Without keepBest every upload
// replaces the old score, even a lower one.
UploadOutcome uploadScore(pqxx::connection& connection, int board, int64_t player, int32_t score,
                          const std::vector<int32_t>& details, bool keepBest)
{
    pqxx::work tx(connection);
    UploadOutcome outcome;
    const std::string array = detailsArray(details);
    const pqxx::result inserted = tx.exec_prepared("insert_score", board, player, score, array);
    if (!inserted.empty()) {
        outcome.scoreChanged = true;
        outcome.keptScore = score;
        outcome.uploadedAt = inserted[0][1].as<int64_t>();
        outcome.rank = tx.exec_prepared1("rank", board, score, inserted[0][0].as<int64_t>())[0].as<int64_t>();
        tx.commit();
        return outcome;
    }
    const pqxx::row own = tx.exec_prepared1("own_score", board, player);
    const int32_t oldScore = own[0].as<int32_t>();
    outcome.previousRank = tx.exec_prepared1("rank", board, oldScore, own[1].as<int64_t>())[0].as<int64_t>();
    outcome.scoreChanged = !keepBest || score > oldScore;
    if (outcome.scoreChanged) {
        const pqxx::row replaced = tx.exec_prepared1("replace_score", board, player, score, array);
        outcome.keptScore = score;
        outcome.uploadedAt = replaced[1].as<int64_t>();
        outcome.rank = tx.exec_prepared1("rank", board, score, replaced[0].as<int64_t>())[0].as<int64_t>();
    } else {
        outcome.keptScore = oldScore;
        outcome.uploadedAt = own[2].as<int64_t>();
        outcome.rank = outcome.previousRank;
    }
    tx.commit();
    return outcome;
}

// Clamps to ranks 1..total from the same snapshot: first -5 and last 10 on a board of 7 read ranks
// 1..7, and a range past the end reads no rows.
View globalView(pqxx::connection& connection, int board, int64_t first, int64_t last)
{
    ReadTransaction tx(connection);
    View view;
    view.total = totalOf(tx, board);
    view.rows = rowsBetween(tx, board, std::max<int64_t>(first, 1), std::min(last, view.total));
    return view;
}

View aroundView(pqxx::connection& connection, int board, int64_t player, int from, int to)
{
    ReadTransaction tx(connection);
    View view;
    view.total = totalOf(tx, board);
    const pqxx::result own = tx.exec_prepared("own_rank", board, player);
    // Without a score, or with from > to, the view still carries the total but has no rows.
    if (own.empty() || from > to)
        return view;
    const int64_t mine = own[0][0].as<int64_t>();
    // For example, rank 3 with from -5 and to 5 gives -2..8, which slides to 1..11. On a board of
    // 9 it then becomes -1..9 and is clamped to 1..9, so a board smaller than the window returns
    // every row.
    int64_t first = mine + from, last = mine + to;
    // The window keeps its size at either end of the board.
    if (first < 1) {
        last += 1 - first;
        first = 1;
    }
    if (last > view.total) {
        first -= last - view.total;
        last = view.total;
    }
    view.rows = rowsBetween(tx, board, std::max<int64_t>(first, 1), last);
    return view;
}

// Ranks come from friend_rows' sixth column, computed in the query. The UNION with the player's
// own id includes their score, so a player with no friends still sees their row.
View friendsView(pqxx::connection& connection, int board, int64_t player)
{
    ReadTransaction tx(connection);
    View view;
    view.total = totalOf(tx, board);
    for (const pqxx::row& row : tx.exec_prepared("friend_rows", board, player))
        view.rows.push_back(rowOf(row, row[5].as<int64_t>()));
    return view;
}

// added is filled whenever the code exists, also for OwnCode and TooMany. Returning before commit
// discards a transaction that has written nothing. The count covers existing friends, so at
// FRIENDS_MAX even adding someone already followed reports TooMany. affected_rows is 0 when ON
// CONFLICT skips an existing pair.
FriendAdd addFriend(pqxx::connection& connection, int64_t player, const std::string& code, Player& added)
{
    pqxx::work tx(connection);
    const pqxx::result found = tx.exec_prepared("player_by_code", code);
    if (found.empty())
        return FriendAdd::UnknownCode;
    added = Player{found[0][0].as<int64_t>(), found[0][1].as<std::string>(), found[0][2].as<std::string>()};
    if (added.id == player)
        return FriendAdd::OwnCode;
    if (tx.exec_prepared1("friend_count", player)[0].as<int64_t>() >= FRIENDS_MAX)
        return FriendAdd::TooMany;
    const pqxx::result result = tx.exec_prepared("add_friend", player, added.id);
    tx.commit();
    return result.affected_rows() ? FriendAdd::Added : FriendAdd::AlreadyFriend;
}

// Removes only the player's own direction of the friendship; returns false when no such row
// existed.
bool removeFriend(pqxx::connection& connection, int64_t player, int64_t friendId)
{
    pqxx::work tx(connection);
    const pqxx::result result = tx.exec_prepared("remove_friend", player, friendId);
    tx.commit();
    return result.affected_rows() > 0;
}

std::vector<Player> friendsOf(pqxx::connection& connection, int64_t player)
{
    pqxx::nontransaction tx(connection);
    std::vector<Player> out;
    for (const pqxx::row& row : tx.exec_prepared("friends_of", player))
        out.push_back(Player{row[0].as<int64_t>(), row[1].as<std::string>(), row[2].as<std::string>()});
    return out;
}

// All items go in one transaction, so a failing item stores none; LEAST keeps the earlier time
// when an id is stored again.
void storeAchievements(pqxx::connection& connection, int64_t player, const std::vector<Achievement>& achievements)
{
    pqxx::work tx(connection);
    for (const Achievement& a : achievements)
        tx.exec_prepared("store_achievement", player, a.id, a.unlockedAt);
    tx.commit();
}

std::vector<Achievement> achievementsOf(pqxx::connection& connection, int64_t player)
{
    pqxx::nontransaction tx(connection);
    std::vector<Achievement> out;
    for (const pqxx::row& row : tx.exec_prepared("achievements_of", player))
        out.push_back(Achievement{row[0].as<std::string>(), row[1].as<int64_t>()});
    return out;
}

int schemaVersion(pqxx::connection& connection)
{
    pqxx::nontransaction tx(connection);
    return tx.exec_prepared1("schema_version")[0].as<int>();
}
