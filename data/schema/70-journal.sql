-- Replay of the journal of accepted writes (orvekdata.journal beside the database): the rows
-- of a send the gateway accepted that could not be written at once are journaled and written
-- at the next start of either program, in one transaction. Files shipped by earlier builds
-- lack these tables; a program adds them when it opens one.
-- The keys of the journal lines written by a replay that has not yet removed the journal:
-- a replay cut short is run again without writing a line twice. Emptied after each replay.
CREATE TABLE tbl_gunluk_anahtar (
  anahtar TEXT PRIMARY KEY               -- the journal line's key
);
-- The ids that a replay gave to rows which later journal lines refer to (an answer to a
-- stored message that was itself journaled). Kept seven days.
CREATE TABLE tbl_gunluk_kimlik (
  anahtar TEXT PRIMARY KEY,              -- the journal line's key
  kimlik  INTEGER NOT NULL,              -- the id its row got
  tarih   TEXT NOT NULL                  -- when it was written, ISO text
);
