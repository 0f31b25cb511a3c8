/* The statistics are gathered by temperature (a few hundred groups, not one procedure step per
   reading) and only the readings beyond the limits are walked in time order, by the procedure
   P_PRZEKROCZENIA (procedures.sql). The one-pass procedure goes. */
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'P_STATYSTYKI')) THEN
    EXECUTE STATEMENT 'DROP PROCEDURE P_STATYSTYKI';
END^
SET TERM ; ^
COMMIT;
