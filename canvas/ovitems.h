// The application-wide change-notification hub: every subsystem announces activation, selection,
// text-block, history and model changes through it, and bursts are coalesced by timers.
#pragma once

#include "canvas/ovvisual.h"
#include "model/object/ovhandles.h"
#include "model/object/ovnotices.h"

#include <QBrush>
#include <QColor>
#include <QCursor>
#include <QLineF>
#include <QList>
#include <QObject>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTransform>
#include <QHash>

class QAction;
class QWidget;
class StorageInfo;

// The hub lives on the main thread; all its operations are called there.
class ovItems : public QObject, public ovNotices {
    Q_OBJECT
public:
    // Members of both belong to the shape-creation tools.
    enum ShapeKind { NoShape = 0 };
    struct CreateShapeStruct {
        int kind = NoShape;
    };

    // What the hub asks of the workspace (cursor and tool); the application installs it at
    // start-up. Absent, those requests do nothing.
    class WorkspaceRequests {
    public:
        virtual ~WorkspaceRequests() = default;
        virtual void setCursor(unsigned int id) = 0;
        virtual void resetToolCursor() = 0;
        virtual void restoreTool() = 0;
    };
    static void setWorkspaceRequests(WorkspaceRequests* requests) { _workspace = requests; }

    // The hub, created on first use.
    static ovItems* instance();
    static bool hasInstance();
    static void init();
    // Lets the model create the hub on its first notice, without creating it now.
    static void registerWithModel();
    // Deletes the hub; pending coalesced notices are lost, the static tables stay.
    static void release();

    static bool _ignore_glyph_activation;
    static bool _guidelines_editing_enabled;
    // Pins waiting to be announced when a guideline drag finishes.
    static QList<ovObject> pinPoints;

    static void notifyFontSelected(unsigned int id);

    static void notifyNodesSelected(const QList<ovNodeInfo>& nodes);
    static void notifyGuidelinesSelected(const QList<ovGuideLine>& lines);
    static void notifyGlyphActivated(const ovGlyphInfo& info);
    static void notifyGlyphDeactivated(bool now);
    static void requestStopGlyphDeactivate();
    static void cancelTimers();
    static void notifyGlyphChanged(unsigned long id);
    static void notifyGlyphsChanged(const QSet<unsigned int>& ids);
    static void notifyGlyphUpdate(unsigned long id);
    static void notifyGlyphUpdated(unsigned int packageId, unsigned int glyphId);
    static void notifyGlyphsUpdated(unsigned int packageId, const QSet<unsigned int>& ids);
    static void notifyHistoryChanged();
    static void notifyChangesApplied(const QString& title, const ovObject& object, bool recursive);
    static void notifyChangesAppliedToObjects(const QString& title, const ovObject& package, const QList<ovObject>& objects);
    static void notifyChangesAppliedForActionPackageGlyphs(const QString& title, const ovObject& package,
                                                           const QList<ovObject>& objects);
    static void notifyTextBlockItemChanged(const ovTextBlockItem& item);
    static void notifyTextBlockItemActivated(const ovTextBlockItem& item, bool on);
    static void notifyTextBlockItemDeactivated(const ovTextBlockItem& item);
    static void notifyTextBlockItemsSelectionChanged(const ovCanvas& canvas);
    static void notifyTextBlockItemMaximized(const ovTextBlockItem& item);
    static void notifyTextBlockItemNormalized(const ovTextBlockItem& item);
    static void notifyCanvasEnterFocus(const ovCanvas& canvas);
    static void notifyCanvasLeaveFocus(const ovCanvas& canvas);
    static void notifyCanvasTextWillBeChanged(const ovCanvas& canvas);
    static void notifyTextBlockAdded(const ovTextBlock& block);
    static void notifyTextBlockRemoved(const ovTextBlock& block);
    static void notifyAvailableToSelectNodes(const QList<QList<ovNodeInfo>>& lists);
    static void notifyGuidelinesChanged(const ovCanvas& canvas);
    static void notifySnapLinesChanged(const QList<ovGuideLine>& lines);
    static void notifySnapLineChanged(const ovGuideLine& line);
    static void notifyLayerActivated(const ovLayer& layer);
    static void notifyShapeActivated(const ovShapeInfo& info);
    static void notifyShapeDeactivated();

    unsigned int getCursorId(const QString& path, int hotX, int hotY);
    QCursor getCursor(unsigned int id) const;
    void setCursor(unsigned int id);
    void resetToolCursor();
    bool setParameterName(const ovObject& object, const QString& name);

    void clearRecentFiles(const QString& key);
    void appendRecentFile(const QString& key, const QString& path);
    bool buildRecentList(const QString& key, QStringList& list);

    // Fires every running coalescing timer at once, so tests need not wait for them.
    void fireTimersForTest();

    // ovNotices
    QObject* hubObject() override { return this; }
    void noticeChangesApplied(const QString& title, const ovObject& object, bool recursive) override;
    void noticeChangesAppliedToObjects(const QString& title, const ovObject& package, const QList<ovObject>& objects) override;
    void noticeChangesAppliedForActionPackageGlyphs(const QString& title, const ovObject& package,
                                                    const QList<ovObject>& objects) override;
    void noticeHistoryChanged() override { emit historyChanged(); }
    void noticeGlyphChanged(unsigned long id) override { notifyGlyphChanged(id); }
    void noticeGlyphsChanged(const QSet<unsigned int>& ids) override { notifyGlyphsChanged(ids); }
    void noticeGlyphUpdated(unsigned int packageId, unsigned int glyphId) override { notifyGlyphUpdated(packageId, glyphId); }
    void noticeGlyphsUpdated(unsigned int packageId, const QSet<unsigned int>& ids) override { notifyGlyphsUpdated(packageId, ids); }
    void noticeProgressShow(bool on) override { emit signalProgressShow(on); }
    void noticeProgressRange(int range) override { emit signalProgressRange(range); }
    void noticeProgressValue(int value) override { emit signalProgressValue(value); }
    void noticeProgressMessage(const QString& message) override { emit signalProgressMessage(message); }
    void noticeProcessProgress(int percent) override { emit processProgress(percent); }
    void noticeWorkspaceHasChanges(bool on) override { emit workspaceHasChanges(on); }
    void noticeHistoryIndexChanged(unsigned int index) override { emit historyIndexChanged(index); }
    void noticePropertiesChanged(const ovObject& object) override { emit propertiesChanged(object); }
    void noticePackageContentUpdated(unsigned int id, unsigned int flags) override
    {
        emit signalPackageContentUpdated(id, flags);
    }
    void noticeMetricsChanged(const ovObject& glyph) override { emit signalMetricsChanged(ovGlyph(glyph)); }

signals:
    // BEGIN GENERATED SIGNALS (tools/hub_signals.py from data/canvas/hub_signals.tsv; do not edit)
    // Canvases, viewports and text blocks
    void textBlockItemChanged(const ovTextBlockItem&);
    void textBlockItemActivated(const ovTextBlockItem&, bool);
    void textBlockItemDeactivated(const ovTextBlockItem&);
    void textBlockItemsSelectionChanged(const ovCanvas&);
    void canvasTextWillBeChanged(const ovCanvas&);
    void textBlockItemMaximized(const ovTextBlockItem&);
    void textBlockItemNormalized(const ovTextBlockItem&);
    void signalCanvasResized(objId);
    void signalTextBlockResized(const ovTextBlockItem&, const QSize&);
    void canvasEnterFocus(const ovCanvas&);
    void canvasLeaveFocus(const ovCanvas&);
    void textBlockAdded(const ovTextBlock&);
    void textBlockRemoved(const ovTextBlock&);
    void signalEditModeChanged(const ovTextBlock&);
    void signalUpdateRulers(const ovCanvas&);
    void dropDone(const ovCanvas&);
    void zoomChanged(const ovCanvas&);
    void signalRequestOverWindow(const ovCanvas& canvas, int code, const QPointF& pt);
    void signalRequestLockMetrics(const ovCanvas& canvas, bool locked);
    void canvasRemoved(const ovCanvas&);
    void canvasAttached(const ovCanvas&);
    void canvasWillBeRemoved(const ovCanvas&);
    void createGlyphsViewportRequest(const ovCanvas& canvas, const ovTextBlock& text_block, bool new_block, int mode);
    void createDraftmereViewportRequest(const ovCanvas& canvas);
    void signalSetUpdatesEnabled(bool);
    void viewportChanged(QWidget* old_viewport, QWidget* new_viewport);
    void finishSingleZoom();
    // Glyph activation and glyph windows
    void glyphActivating(const ovGlyphInfo&);
    void glyphActivated(const ovGlyphInfo&);
    void glyphDoubleClick(const ovGlyphInfo&);
    void glyphDeactivated();
    void glyphMaximized(const ovGlyphInfo&);
    void signalReactivateGlyph();
    void signalDeactivateGlyph();
    void signalActivateGlyph(uint, uint);
    void signalGlyphTagsModified(const ovGlyph&);
    void glyphWindowInactive();
    void signalSetCurrentGlyph(ts::GID*);
    void signalOpenGlyphWindow(const ovGlyphInfo&);
    void checkHistoryInitIndex(const ovGlyphInfo&);
    void glyphIdSelected(uint packageId, uint glyphId, bool replace);
    void glyphIdWanted(uint packageId, uint glyphId, int search_range);
    void scrollToGlyph(const ovGlyphInfo&);
    void signalActivateGlyph(const ovGlyphInfo&);
    // Layers, masters and design-space locations
    void signalUpdateLayersList(const ovPackage&);
    void signalMasterActivated(const QString&);
    void layerActivated(const ovLayer&);
    void signalLayerActivated(const ovPackage&, const QString&);
    void autoShapesChanges(const ovLayer&);
    void signalLocationRangeSelected(bool, const QLineF&, const QString&, const QString&, const ovLocation&);
    void signalLocationSelected(const ovLocation&, const QList<ovPackage>&);
    void signalRequestLocation(const ovLocation&, QList<ovPackage>*);
    void signalLayerChanged(const ovPackage&, const QString&, uint);
    void signalLayersChanged(const ovPackage&, uint);
    void shapeInterpolated(const ovObject&);
    void updateMasterExpressions();
    // Nodes, elements, contours, guidelines and selection
    void availableToSelectNodes(const QList<QList<ovNodeInfo> >&);
    void guidelinesChanged(const ovCanvas&);
    void snapLineChanged(const ovGuideLine&);
    void snapLinesChanged(const QList<ovGuideLine>&);
    void snapLineDeleted(const ovGuideLine&);
    void snapLinesDeleted(const QList<ovGuideLine>&);
    void signalSkinElementActivated(const QList<ovNode>&);
    void nodeChanged(const ovNodeInfo&);
    void nodesSelected(const QList<ovNodeInfo>&);
    void frameSelected(const QList<ovNodeInfo>&);
    void signalGuidelinesSelected(const QList<ovGuideLine>&);
    void signalContourRemoved(objId id);
    void shapeActivated(const ovShapeInfo&);
    void shapeDeactivated();
    void activeShapeUpdated(const ovShapeInfo&);
    void signalShapeDataActivated(objId);
    void signalShapeNameChanged(objId, const ovPackage&);
    void smartAngleCreated(const ovShapeInfo&);
    void selectionChanged();
    void graphEdgeSelectionChanged(const ovObject&);
    void updateStaplers();
    void staplerPreviewEnabled(bool);
    void anchorsChanged();
    void permissionsForDragGuidelineByNodeRequest(const QPointF& canvas_pos, uint modifiers, bool& enabled);
    void signalShapeChanged(const ovShape&);
    void scvItemsChanged();
    void signalShapeIdSelected(uint packageId, uint glyphId, objId shapeId);
    void nodeHoverEnter(const ovNodeInfo&);
    void nodeHoverLeave(const ovNodeInfo&);
    void trianglesChanged(const ovShape&);
    void signalGradientStopSelected(const ovShape&, int);
    // Pins
    void signalPinSelected(objId);
    void pinPointCreated(const ovShapeInfo&, bool);
    void glyphPinPointCreated(const ovGlyphInfo&, bool);
    void pinPointSelectionChanged();
    void pinPointChanged(const ovPinPoint& pin, const ovShapeInfo& shape_info);
    void glyphPinPointChanged(const ovPinPoint& pin, const ovGlyphInfo& glyph_info);
    // Transform frame and tool parameters
    void signalSetEllipseCurvatue(double, bool);
    void signalPanelTransform(const QTransform&);
    void signalSetRectangleEraser(bool);
    void signalSetCurrentMetrics(const ovGlyph&, const QPointF&, const QPointF&, const QPointF&, bool);
    void signalSetTransformFrame(const TransformFrame&);
    void signalSetTransformFrameCenter(const TransformFrameControls&);
    void transformFrameStarted(const ovObject&);
    void transformFrameChanged(const ovObject&);
    void transformFrameFinished(const ovObject&);
    void cancelTransformFrame();
    void transformStarted();
    void applyTransformFrame();
    void signalTransformActionChanged(double, double, int);
    void transformDataChanged(const TransformFrame&);
    void signalRectangleShape(int, double, int);
    void signalCreateShape(const ovItems::CreateShapeStruct&);
    void signalPowerStrokePointsSelected(PowerStrokePointsData* data);
    void signalPowerStrokePointsUpdated(PowerStrokePointsData* data);
    void signalDeltaLinkSelected(objId, objId, const QPointF&, const QPointF&);
    void signalDeltaLinkSet(objId, objId, const QPointF&);
    void signalSetMeterData(const QPointF&, const QPointF&);
    void signalSetEllipseData(const QPointF&, const QPointF&);
    void signalSetOffsetData(const QPointF&, const QPointF&, bool);
    void signalSetTransformation(int, const QPointF&);
    // Tools, keys and context menus
    void editingFinished();
    void editingChanged(const ovAbstractEditor&);
    void toolChanged(const ovBasicTool& tool);
    void commandSelected();
    void activateNodesToolRequest();
    void activateShapeToolRequest();
    void activateTrasformToolRequest();
    void signalShapeContextMenu(const QPoint&, const QWidget*);
    void signalNodesContextMenu(const QPoint&, const QWidget*);
    void signalKerningContextMenu(const QPoint&, const QWidget*);
    void signalMetricsContextMenu(const QPoint&, const QWidget*);
    void repeatKey(int);
    void slashKey(bool);
    void hashKey();
    void signalToolExtraAction();
    void signalToolbarDoubleclick(const QString&);
    void signalCtrlClicked();
    void signalToolboxHide(bool b);
    void dragCancelled();
    // Edits, commands, history and glyph data changes
    void modelChanged();
    void signalUndoRedo(const ovPackage&, const ovGlyph&);
    void executeCommandRequest(const QString&, const ovCommand&);
    void executeObjectCommandRequest(const QString&, const ovObject&, const ovCommand&);
    void executeGlyphsCommandRequest(const QString&, const ovPackage& package, const QList<ovObject>&, ICommandCreator&);
    void historyChanged();
    void historyIndexChanged(uint);
    void updateHistory();
    void stickerCreated();
    void glyphUpdated(uint packageId, uint glyphId);
    void glyphsUpdated(uint packageId, const QSet<uint>& glyphIds);
    void priorityGlyphUpdated(uint packageId, uint glyphId);
    void priorityGlyphsUpdated(uint packageId, const QSet<uint>& glyphIds);
    void signalGlyphRedraw(uint packageId, uint glyphId);
    void signalPackageRedraw(uint packageId);
    void editActionStarted();
    void editActionFinished();
    void editActionDelay();
    void signalReplaceGlyphsByTsId(const QList<ulong>&, int);
    void propertiesChanged(const ovObject&);
    void changesApplied();
    void changesApplied(const QString&, const ovObject&);
    void changesApplied(const QString&, const QList<ovObject>&);
    void createHistoryStateForObjectsRequest(const QString& title, const QList<ovObject>&, bool recursive, bool updateVirtualTagsAndMetrics, const HistoryModel&);
    void createHistoryStateForObjectRequest(const QString& title, const ovObject&, bool recursive);
    void createHistoryStateForActionRequest(const QString& title, const ovObject& package, const QList<ovObject>&);
    void createHistoryStateForActionGlypsRequest(const QString& title, const ovObject& package, const QList<ovObject>&);
    void objectDestroyed(objId);
    void tsGlyphChanged(ulong ts_glyphId);
    void tsGlyphsChanged(const QSet<uint32_t>&);
    // Fonts (packages), glyph groups, tags and metrics
    void fontSelectedID(uint32_t id);
    void signalFontHintingChanged(const ovPackage& package);
    void signalPlaceShapeData(uint);
    void signalRoundWarning(bool*);
    void signalMetricsChanged(const ovGlyph&);
    void signalInstanceSelected(const ovGlyph&);
    void signalMetricsChanged(const QList<ovObject>&);
    void signalPackageMetricsChanged(const ovPackage&);
    void signalPackageClosed(const ovPackage&);
    void signalPackagesUpdated();
    void signalPackageBorn(const ovPackage&);
    void signalPackagePostProcess(const ovPackage&, const QString&);
    void signalPackageAcceptFonts(const ovPackage&);
    void packageReaded(const ovPackage&);
    void packageAdded(const ovPackage&);
    void packageRemoved(const ovPackage&);
    void packagesRemoved(const QList<ovObject>&);
    void packageUpdated(const ovPackage&);
    void packageReleased(const ovPackage&);
    void packageActivated(const ovPackage&);
    void loadingFontRequest(const QString&);
    void signalUpdateGroup(uint packageId, uint groupId, bool select);
    void glyphMetricsChanged(const ovGlyphInfo&, int, const QString&, bool);
    void signalKerningGroupUpdated(uint package_id);
    void signalGroupsUpdated(uint package_id);
    void signalTagsUpdated(uint package_id);
    void signalFlagsUpdated(uint package_id);
    void signalGroupMarkUpdated(uint package_id, uint id, int mark);
    void signalTablesChanged(const ovPackage&, const QString&);
    void signalPackageSaved(const ovPackage&);
    void signalPackageContentUpdated(uint, uint);
    void signalPackageUpdated(uint, bool);
    void glyphsSelectionChanged(const QList<ovObject>& glyphs, const ovObject& package);
    void glyphsEncodingChanged(const QList<ovObject>& glyphs, const ovObject& package);
    // Kerning, classes, features and previews
    void signalRequestClass(uint packageId, const QString& class_name, bool activate_panel);
    void signalRequestClasses(uint packageId, const QString& class1, const QString& class2, bool activate_panel);
    void kerningChanged(uint package_id, const ts::KerningObjectPair* pair, double value);
    void kerningPairsChanged(uint package_id, const ts::KerningIDPairs* pairs);
    void kerningDeleted(uint package_id, ts::KerningObjectPair* pair);
    void signalFontKerningChanged(uint, const QString&);
    void kerningListPairSelected(uint package_id, ts::KerningObjectPair* pair);
    void kerningPairSelected(uint package_id, ts::KerningObjectPair* pair);
    void kerningGlyphPairSelected(uint package_id, ts::KerningObjectPair* pair);
    void kerningPackageUpdate(uint package_id);
    void featuresChanged(uint package_id, bool binary);
    void signalPreviewFeaturesChanged(uint package_id, const ovTextBlock&);
    void signalRequestFeature(const QString&);
    void signalRequestMetricsEditor(int code);
    void signalNextPair();
    void signalPrevPair();
    void signalRequestContent(const tsSymbolList& content, int symbol_index, int format_mode);
    void signalRequestSubContent(const tsSymbolList& content, int symbol_offset, int format_mode);
    void signalSetPreviewSymbols(const tsSymbolList& content);
    void signalRequestPreviewSymbols(tsSymbolList*);
    void signalUpdatePreviewPanel(uint package_id);
    void signalPreviewContentChanged(tsSymbolList*);
    void performKerningModification();
    // TrueType hinting
    void signalUpdateProgramTTH(ts::ttInterpreter*);
    void signalUpdateCodeTTH(const QString&, objId);
    void signalCompileCodeTTH(const QString&, objId);
    void signalRequestTTHDirection(bool, bool);
    // Font audit
    void signalAuditSettingsChanged();
    void auditHovered(objId);
    void signalAuditUpdate(const ovGlyph&);
    void signalCheckAudit(const ovGlyph&);
    void signalClearAudit(const ovCanvas&);
    // Colours, brushes, gallery and paper
    void signalColorPanelActivated(bool, bool);
    void signalFontPanelActivated(bool);
    void galleryChanged(const ovObject&);
    void paperChanged();
    void currentPaperChanged(const ovPaper&);
    void signalColorSet(const QColor&, bool);
    void signalBrushUpdated(const QBrush&, bool);
    void signalBrushSet();
    void signalBrushSelectionFinished();
    void signalBrushModeSelected(int tool_mode);
    void signalBrushSelected(const PaintBrush&);
    void signalBrushActivated(const PaintBrush&);
    void signalColorBrushApply(const QColor&, bool);
    void signalColorPenApply(const QColor&, bool);
    void signalPenApply(const QPen&, const PenParameters*, bool);
    void signalBrushApply(const QBrush&, bool, bool);
    void signalBrushesApply(const QBrush&, const QBrush&, bool);
    void signalCloseColorPanel();
    // Application, projects, workspace, panels, output and progress
    void clipboardChanged();
    void signalRequestDlgPreferences(int);
    void preferencesChanged();
    void requestPasteAction();
    void requestChangeCurrentClipboard(const QString&);
    void requestShowWelcome();
    void requestShowWorkspace();
    void requestNewProject();
    void requestOpenProject();
    void requestOpenProject(const QString&);
    void projectSaved(const QString&);
    void projectReaded(const QString&);
    void projectClosed();
    void workspaceInitialized(const ovWorkspace&);
    void workspaceClosed(const ovWorkspace&);
    void workspaceHasChanges(bool);
    void signalDisplay(const QString&, const QString&);
    void signalGrayOut();
    void signalClearOutput();
    void signalQuickTip(const QString&, bool);
    void signalQuickTipAction(QAction*, bool);
    void renderingBegin(const QString&);
    void renderingFinished(bool);
    void hidePanels();
    void showPanels();
    void signalProgressShow(bool);
    void signalProgressMessage(const QString&);
    void signalProgressRange(int);
    void signalProgressValue(int);
    void signalStopClicked();
    void signalSaveProgress(bool);
    void signalSaveProgressValue(int);
    void signalRequestFontInfo();
    void signalRequestBar(objId, int);
    void signalCloseApp();
    void processStarted(const QString&);
    void processProgress(int);
    void processFinished(bool);
    void currentProjectChanged(const ovObject&);
    void signalBeginFontGenerate();
    void signalEndFontGenerate();
    void readWorkspaceRequest(const QString&, StorageInfo*);
    void recentFilesChanged();
    void forceAutoSave();
    void breakAutoSave();
    // END GENERATED SIGNALS

public slots:
    void restoreTool();

private slots:
    void doTimerNodesSelected();
    void doTimerGuidesSelected();
    void doTimerGlyphActivated();
    void _notify_glyph_changed();

private:
    ovItems();
    ~ovItems() override;

    static ovItems* _instance;
    static WorkspaceRequests* _workspace;
    QTimer m_nodesTimer;
    QTimer m_guidesTimer;
    QTimer m_deactivateTimer;
    QTimer m_glyphChangeTimer;
    QList<ovNodeInfo> m_pendingNodes;
    QList<ovGuideLine> m_pendingGuides;
    static QList<QCursor> _cursors;
    static QHash<QString, unsigned int> _cursors_ids;
};
