-- Players, their Endless scores, the counts that make ranks cheap, friends and achievements.

CREATE TABLE players (
    id          bigserial PRIMARY KEY,
    token_hash  text NOT NULL UNIQUE,          -- SHA-256 of the secret token, hex; the token is never stored
    friend_code text NOT NULL UNIQUE,
    name        text NOT NULL,
    created_at  timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE boards (
    id   serial PRIMARY KEY,
    name text NOT NULL UNIQUE
);
INSERT INTO boards(name) VALUES ('Endless');

-- One row per player and board; seq is the order in which scores were set and breaks ties.
CREATE SEQUENCE score_seq;
CREATE TABLE scores (
    board       int NOT NULL REFERENCES boards(id),
    player      bigint NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    score       int NOT NULL CHECK (score >= 0),
    details     int[] NOT NULL,
    seq         bigint NOT NULL DEFAULT nextval('score_seq'),
    uploaded_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (board, player)
);
CREATE INDEX scores_by_rank ON scores(board, score DESC, seq);

-- How many players hold each score, and each band of 256 scores (band = score >> 8). A rank is
-- the bands above the score, plus the scores above it inside its band (at most 255 rows), plus
-- the earlier players on the same score: no view walks the board.
CREATE TABLE score_counts (
    board int NOT NULL,
    score int NOT NULL,
    n     bigint NOT NULL,
    PRIMARY KEY (board, score)
);
CREATE TABLE score_bands (
    board int NOT NULL,
    band  int NOT NULL,
    n     bigint NOT NULL,
    PRIMARY KEY (board, band)
);

CREATE FUNCTION count_score(b int, s int, delta int) RETURNS void LANGUAGE sql AS $$
    INSERT INTO score_counts(board, score, n) VALUES (b, s, delta)
    ON CONFLICT (board, score) DO UPDATE SET n = score_counts.n + EXCLUDED.n;
$$;
CREATE FUNCTION count_band(b int, s int, delta int) RETURNS void LANGUAGE sql AS $$
    INSERT INTO score_bands(board, band, n) VALUES (b, s >> 8, delta)
    ON CONFLICT (board, band) DO UPDATE SET n = score_bands.n + EXCLUDED.n;
$$;

-- Every change takes its count rows in one order (counts before bands, lower score first), so
-- two uploads that swap scores never wait on each other in a circle.
CREATE FUNCTION keep_score_counts() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        PERFORM count_score(NEW.board, NEW.score, 1);
        PERFORM count_band(NEW.board, NEW.score, 1);
    ELSIF TG_OP = 'DELETE' THEN
        PERFORM count_score(OLD.board, OLD.score, -1);
        PERFORM count_band(OLD.board, OLD.score, -1);
    ELSIF OLD.board <> NEW.board OR OLD.score <> NEW.score THEN
        IF OLD.score <= NEW.score THEN
            PERFORM count_score(OLD.board, OLD.score, -1);
            PERFORM count_score(NEW.board, NEW.score, 1);
            PERFORM count_band(OLD.board, OLD.score, -1);
            PERFORM count_band(NEW.board, NEW.score, 1);
        ELSE
            PERFORM count_score(NEW.board, NEW.score, 1);
            PERFORM count_score(OLD.board, OLD.score, -1);
            PERFORM count_band(NEW.board, NEW.score, 1);
            PERFORM count_band(OLD.board, OLD.score, -1);
        END IF;
    END IF;
    RETURN NULL;
END;
$$;

CREATE TRIGGER scores_keep_counts AFTER INSERT OR DELETE OR UPDATE OF board, score ON scores
    FOR EACH ROW EXECUTE FUNCTION keep_score_counts();

-- The rank of the row (score s, set as seq q): higher scores first, then the earlier set.
CREATE FUNCTION score_rank(b int, s int, q bigint) RETURNS bigint LANGUAGE sql STABLE AS $$
    SELECT 1
        + COALESCE((SELECT sum(n) FROM score_bands WHERE board = b AND band > s >> 8), 0)::bigint
        + COALESCE((SELECT sum(n) FROM score_counts
                    WHERE board = b AND score > s AND score <= ((s >> 8) << 8) + 255), 0)::bigint
        + (SELECT count(*) FROM scores WHERE board = b AND score = s AND seq < q)
$$;

-- The score that rank r holds, and how many rows rank above that score; no row when the board
-- has fewer than r rows.
CREATE FUNCTION score_at_rank(b int, r bigint, OUT at_score int, OUT above bigint) LANGUAGE plpgsql STABLE AS $$
DECLARE
    band_no int;
    above_band bigint;
BEGIN
    SELECT x.band, x.through - x.n INTO band_no, above_band
      FROM (SELECT band, n, sum(n) OVER (ORDER BY band DESC) AS through FROM score_bands WHERE board = b) x
     WHERE x.through >= r ORDER BY x.band DESC LIMIT 1;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    SELECT y.score, above_band + y.through - y.n INTO at_score, above
      FROM (SELECT score, n, sum(n) OVER (ORDER BY score DESC) AS through FROM score_counts
             WHERE board = b AND score >= band_no << 8 AND score <= (band_no << 8) + 255) y
     WHERE above_band + y.through >= r ORDER BY y.score DESC LIMIT 1;
END;
$$;

-- One-way: a player's friends are the players whose codes they added.
CREATE TABLE friends (
    player     bigint NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    friend     bigint NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    created_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (player, friend),
    CHECK (player <> friend)
);
CREATE INDEX friends_of ON friends(friend);

CREATE TABLE achievements (
    player      bigint NOT NULL REFERENCES players(id) ON DELETE CASCADE,
    id          text NOT NULL,
    unlocked_at bigint NOT NULL,               -- seconds since the epoch, as the game keeps it
    PRIMARY KEY (player, id)
);
