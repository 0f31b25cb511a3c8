/* The stored procedures the application calls. CREATE OR ALTER, so that the build can apply a
   newer version to a database that already holds data. */

SET TERM ^ ;

/* An object already stored for the logger keeps the user's name, description and mark; only the
   logger's own name is refreshed. A new object starts unmarked. */
CREATE OR ALTER PROCEDURE P_UPDATEOBIEKT_TEMP (
  IDDEV INTEGER,
  IDO_INDEV INTEGER,
  NAZWA_DEV VARCHAR(20),
  NAZWA_LONG VARCHAR(50),
  OPIS VARCHAR(250),
  REZI1 INTEGER)
RETURNS (IDOBJ INTEGER)
AS
BEGIN
  IDOBJ = NULL;
  SELECT IDOB FROM OBIEKTY
    WHERE IDDEV = :IDDEV AND IDO_INDEV = :IDO_INDEV
    INTO :IDOBJ;
  IF (IDOBJ IS NULL) THEN
  BEGIN
    IDOBJ = GEN_ID(GEN_OBIEKTY_ID, 1);
    INSERT INTO OBIEKTY (IDOB, IDDEV, IDO_INDEV, NAZWA_DEV, NAZWA_LONG, OPIS, REZI1, REZI2)
      VALUES (:IDOBJ, :IDDEV, :IDO_INDEV, :NAZWA_DEV, :NAZWA_LONG, :OPIS, :REZI1, 0);
    /* Another connection stored the same object first (two imports of one logger on a shared
       server): use its row. It committed after this transaction's snapshot was taken, so only
       a transaction started now can see it. */
    WHEN GDSCODE unique_key_violation DO
    BEGIN
      IN AUTONOMOUS TRANSACTION DO
        SELECT IDOB FROM OBIEKTY
          WHERE IDDEV = :IDDEV AND IDO_INDEV = :IDO_INDEV
          INTO :IDOBJ;
    END
  END
  ELSE
  BEGIN
    /* Written only when the logger's name changed: a re-import, or another import of the same
       logger, leaves the row alone, so that it never collides with a user renaming or marking. */
    UPDATE OBIEKTY SET NAZWA_DEV = :NAZWA_DEV
      WHERE IDOB = :IDOBJ AND NAZWA_DEV IS DISTINCT FROM :NAZWA_DEV;
    /* Being changed by another connection: the name is refreshed by the next import. */
    WHEN GDSCODE deadlock, GDSCODE update_conflict DO
    BEGIN
    END
  END
END^

/* A measurement downloaded before is updated in place and keeps its mark: a re-import never
   duplicates a row and is not an error. */
CREATE OR ALTER PROCEDURE P_WYNIKI_UI (
  IDOB INTEGER,
  DATACZAS TIMESTAMP,
  DANE1 FLOAT,
  DANE2 FLOAT,
  DANE3 INTEGER,
  DANE4 INTEGER,
  REZI1 INTEGER,
  REZC VARCHAR(50))
AS
DECLARE VARIABLE OLD_ID INTEGER;
BEGIN
  OLD_ID = NULL;
  SELECT IDWYN FROM WYNIKI
    WHERE IDOB = :IDOB AND DATACZAS = :DATACZAS
    INTO :OLD_ID;
  IF (OLD_ID IS NULL) THEN
  BEGIN
    INSERT INTO WYNIKI (IDWYN, IDOB, DATACZAS, DANE1, DANE2, DANE3, DANE4, REZI1, REZC)
      VALUES (GEN_ID(GEN_WYNIKI_ID, 1), :IDOB, :DATACZAS, :DANE1, :DANE2, :DANE3, :DANE4,
              :REZI1, :REZC);
    /* Stored meanwhile by another connection importing the same logger: already stored. */
    WHEN GDSCODE unique_key_violation DO
    BEGIN
    END
  END
  ELSE
  BEGIN
    /* Unchanged values are not written again, so that a re-import neither grows the file nor
       holds rows a user is marking. */
    UPDATE WYNIKI SET DANE1 = :DANE1, DANE2 = :DANE2, DANE3 = :DANE3, DANE4 = :DANE4,
                      REZC = :REZC
      WHERE IDWYN = :OLD_ID
        AND (DANE1 IS DISTINCT FROM :DANE1 OR DANE2 IS DISTINCT FROM :DANE2
             OR DANE3 IS DISTINCT FROM :DANE3 OR DANE4 IS DISTINCT FROM :DANE4
             OR REZC IS DISTINCT FROM :REZC);
    /* Being updated by another import of the same logger, with the same values. */
    WHEN GDSCODE deadlock, GDSCODE update_conflict DO
    BEGIN
    END
  END
END^

/* SELE = 0 marks every object of the device, SELE = 1 clears them. */
CREATE OR ALTER PROCEDURE P_SELECT_OBJECTS (IDDX INTEGER, SELE INTEGER)
AS
BEGIN
  UPDATE OBIEKTY SET REZI2 = IIF(:SELE = 0, 1, 0) WHERE IDDEV = :IDDX;
END^

/* SELE = 0 marks every result of the object, SELE = 1 clears them. */
CREATE OR ALTER PROCEDURE P_SELECT_WYNIKI (IDDX INTEGER, SELE INTEGER)
AS
BEGIN
  UPDATE WYNIKI SET REZI1 = IIF(:SELE = 0, 1, 0) WHERE IDOB = :IDDX;
END^

/* Marks every result with DATA_OD <= DATACZAS < DATA_DO, and the objects owning them, so that
   the marked results reach the report. Marks outside the range stay as they are. */
CREATE OR ALTER PROCEDURE P_SELECTDATES (DATA_OD DATE, DATA_DO DATE)
AS
BEGIN
  UPDATE WYNIKI SET REZI1 = 1
    WHERE DATACZAS >= :DATA_OD AND DATACZAS < :DATA_DO;
  UPDATE OBIEKTY O SET O.REZI2 = 1
    WHERE EXISTS (SELECT 1 FROM WYNIKI W
                  WHERE W.IDOB = O.IDOB AND W.DATACZAS >= :DATA_OD AND W.DATACZAS < :DATA_DO);
END^

/* The time an object's marked readings spent beyond its limits (DOLNY, GORNY in degrees Celsius,
   either may be NULL) and the runs of readings beyond the same limit. A reading beyond a limit
   counts the time to the next reading with a temperature; the last counts nothing. Temperatures
   are taken to 1/10,000 of a degree (the decimals the logger sent). Only the readings beyond a
   limit are visited: they are found through the temperature index, and from the first of each
   run the readings are walked in time order to the first one inside (whose predecessor, being
   beyond a limit, was found too, so every run starts at a reading the outer loop gives). */
CREATE OR ALTER PROCEDURE P_PRZEKROCZENIA (
  IDOB INTEGER,
  DOLNY DOUBLE PRECISION,
  GORNY DOUBLE PRECISION)
RETURNS (
  PONIZEJ_MS BIGINT,
  POWYZEJ_MS BIGINT,
  PRZEKROCZENIA INTEGER)
AS
  DECLARE VARIABLE D TIMESTAMP;
  DECLARE VARIABLE T DOUBLE PRECISION;
  DECLARE VARIABLE S INTEGER;
  DECLARE VARIABLE STRONA INTEGER;
  DECLARE VARIABLE OD TIMESTAMP;
  DECLARE VARIABLE KONIEC TIMESTAMP;
  DECLARE VARIABLE DOL DOUBLE PRECISION;
  DECLARE VARIABLE GORA DOUBLE PRECISION;
BEGIN
  DOL = COALESCE(DOLNY + 0.001, -1e300);
  GORA = COALESCE(GORNY - 0.001, 1e300);
  PONIZEJ_MS = 0; POWYZEJ_MS = 0; PRZEKROCZENIA = 0;
  FOR SELECT DATACZAS FROM WYNIKI
    WHERE IDOB = :IDOB AND REZI1 = 1 AND DATACZAS IS NOT NULL
      AND (DANE2 < :DOL OR DANE2 > :GORA)
    PLAN SORT (WYNIKI INDEX (IX_WYNIKI_OB_DANE2, IX_WYNIKI_OB_DANE2))
    ORDER BY DATACZAS
    INTO :D
  DO
  BEGIN
    IF (KONIEC IS NULL OR D > KONIEC) THEN
    BEGIN
      STRONA = 0;
      FOR SELECT DATACZAS, CAST(CAST(DANE2 AS NUMERIC(18, 4)) AS DOUBLE PRECISION) FROM WYNIKI
        WHERE IDOB = :IDOB AND REZI1 = 1 AND DATACZAS >= :D AND DANE2 IS NOT NULL
        PLAN (WYNIKI ORDER UQ_WYNIKI_TIME)
        ORDER BY DATACZAS
        INTO :KONIEC, :T
      DO
      BEGIN
        S = 0;
        IF (T < DOLNY) THEN S = -1;
        ELSE IF (T > GORNY) THEN S = 1;
        IF (S <> STRONA) THEN
        BEGIN
          IF (STRONA < 0) THEN PONIZEJ_MS = PONIZEJ_MS + DATEDIFF(MILLISECOND FROM OD TO KONIEC);
          ELSE IF (STRONA > 0) THEN POWYZEJ_MS = POWYZEJ_MS + DATEDIFF(MILLISECOND FROM OD TO KONIEC);
          IF (S <> 0) THEN PRZEKROCZENIA = PRZEKROCZENIA + 1;
          STRONA = S;
          OD = KONIEC;
        END
        IF (S = 0) THEN LEAVE;
      END
      IF (STRONA < 0) THEN PONIZEJ_MS = PONIZEJ_MS + DATEDIFF(MILLISECOND FROM OD TO KONIEC);
      ELSE IF (STRONA > 0) THEN POWYZEJ_MS = POWYZEJ_MS + DATEDIFF(MILLISECOND FROM OD TO KONIEC);
    END
  END
  SUSPEND;
END^

/* The serial number of the logger an object's readings came from last. Two imports of the same
   logger at once write the same number: whichever finishes first has done it. */
CREATE OR ALTER PROCEDURE P_REJESTRATOR_OBIEKTU (
  IDOB INTEGER,
  NUMER_SER VARCHAR(30))
AS
BEGIN
  UPDATE OR INSERT INTO REJESTRATOR_OBIEKTU (IDOB, NUMER_SER, DATA_ODCZYTU)
    VALUES (:IDOB, :NUMER_SER, CURRENT_TIMESTAMP)
    MATCHING (IDOB);
  WHEN GDSCODE deadlock, GDSCODE update_conflict, GDSCODE unique_key_violation DO
  BEGIN
  END
END^

SET TERM ; ^
COMMIT;
