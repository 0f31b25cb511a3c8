/* The serial number of the logger that last delivered an object's readings, for the summary
   report. A table of its own, like the limits: the object row's spare columns stay free, a
   re-import updates it, and deleting the object deletes it. */
CREATE TABLE REJESTRATOR_OBIEKTU (
  IDOB        INTEGER NOT NULL,
  NUMER_SER   VARCHAR(30),
  DATA_ODCZYTU TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_REJESTRATOR_OBIEKTU PRIMARY KEY (IDOB),
  CONSTRAINT FK_REJESTRATOR_OBIEKT FOREIGN KEY (IDOB) REFERENCES OBIEKTY (IDOB) ON DELETE CASCADE
);
