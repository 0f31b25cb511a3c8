/* The result list sorts by time or by temperature in the database, both ways. With an index for
   each order the engine reads the first rows at once instead of sorting the whole object first;
   the ascending time order already has UQ_WYNIKI_TIME. */
CREATE DESCENDING INDEX IX_WYNIKI_OB_CZAS_DESC ON WYNIKI (IDOB, DATACZAS);
CREATE INDEX IX_WYNIKI_OB_DANE2 ON WYNIKI (IDOB, DANE2);
CREATE DESCENDING INDEX IX_WYNIKI_OB_DANE2_DESC ON WYNIKI (IDOB, DANE2);
COMMIT;
/* The new indexes come with a count of their distinct keys; the older ones still hold the count
   of the empty table they were made on, and with it the engine would take the object's key index
   and sort rather than walk the new ones. */
SET STATISTICS INDEX PK_WYNIKI;
SET STATISTICS INDEX FK_WYNIKI_OBIEKT;
SET STATISTICS INDEX UQ_WYNIKI_TIME;
SET STATISTICS INDEX IX_WYNIKI_DATACZAS;
