/* The schema version of the file, so that the program knows which steps a database still needs.
   The program writes the number after the last step; the row exists from here on. */
CREATE TABLE WERSJA_SCHEMATU (
  WERSJA INTEGER NOT NULL
);
COMMIT;
INSERT INTO WERSJA_SCHEMATU (WERSJA) VALUES (2);
