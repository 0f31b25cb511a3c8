/* Alarm limits of the objects in degrees Celsius, either may be absent. A table of their own:
   the object row's spare columns stay free for others, a re-import keeps the object row and so
   its limits, and deleting the object deletes them. */
CREATE TABLE LIMITY (
  IDOB  INTEGER NOT NULL,
  DOLNY DOUBLE PRECISION,
  GORNY DOUBLE PRECISION,
  CONSTRAINT PK_LIMITY PRIMARY KEY (IDOB),
  CONSTRAINT FK_LIMITY_OBIEKT FOREIGN KEY (IDOB) REFERENCES OBIEKTY (IDOB) ON DELETE CASCADE,
  CONSTRAINT CK_LIMITY_ORDER CHECK (DOLNY IS NULL OR GORNY IS NULL OR DOLNY <= GORNY)
);
/* The statistics procedure P_STATYSTYKI comes with this version (procedures.sql). */
