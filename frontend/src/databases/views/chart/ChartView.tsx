// The chart view: rows grouped by one property, one value per group, drawn as a bar, line, area
// or pie chart. It changes nothing but its view config.
import {
  AreaChart as AreaIcon,
  BarChart3,
  Check,
  LineChart as LineIcon,
  MoreHorizontal,
  PieChart as PieIcon,
  type LucideIcon,
} from 'lucide-react';
import { useMemo, useState } from 'react';
import { FloatingLayer } from '../../../components/FloatingLayer';
import { useTranslation } from 'react-i18next';
import {
  Area,
  AreaChart,
  Bar,
  BarChart,
  CartesianGrid,
  Cell,
  Legend,
  Line,
  LineChart,
  Pie,
  PieChart,
  ResponsiveContainer,
  Tooltip,
  XAxis,
  YAxis,
} from 'recharts';
import type { Database, JsonObject, Row } from '../../../api';
import {
  AGGREGATIONS,
  AGGREGATION_LABELS,
  CHART_TYPES,
  CHART_TYPE_LABELS,
  COLOR_SCHEMES,
  buildChartData,
  chartSettings,
  formatChartValue,
  pieLabel,
  valueLabel,
  yChoicePatch,
  type ChartType,
  type ColorScheme,
  type DataPoint,
} from './chartRules';
import { queryOfConfig } from '../../container/viewConfig';
import { usePopoverClose } from '../../usePopoverClose';

export interface ChartViewProps {
  database: Database;
  rows: Row[];
  viewConfig: JsonObject;
  onConfigChange(patch: JsonObject): void;
  readOnly?: boolean;
}

const TYPE_ICONS: Record<ChartType, LucideIcon> = { bar: BarChart3, line: LineIcon, pie: PieIcon, area: AreaIcon };
const selectClass = 'rounded border border-ink-200 bg-white px-1.5 py-1 text-xs text-ink-700';
const tick = { fontSize: 11, fill: '#6b7280' };
const axisLine = { stroke: '#d1d5db' };
const axisLabel = { fontSize: 11, fill: '#9ca3af' };
const margin = { top: 8, right: 24, bottom: 8, left: 8 };

export function ChartView({ database, rows, viewConfig, onConfigChange, readOnly }: ChartViewProps) {
  const settings = chartSettings(viewConfig);
  const properties = database.properties;
  const x = properties.find((p) => p.id === settings.x);
  const y = properties.find((p) => p.id === settings.y);
  const sorts = queryOfConfig(viewConfig).sorts;
  const data = useMemo(
    () => buildChartData(rows, properties, settings.x, settings.y, settings.aggregation, sorts),
    [rows, properties, settings.x, settings.y, settings.aggregation, JSON.stringify(sorts)],
  );

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="chart-view">
      {!readOnly && <Toolbar database={database} settings={settings} onConfigChange={onConfigChange} />}
      <div className="min-h-[300px] flex-1 p-2">
        {rows.length === 0 ? (
          <Empty title="No data to chart" testId="chart-empty-rows">
            Add some rows to this database to see charts
          </Empty>
        ) : !x && !settings.x ? (
          <Empty title="Configure your chart" testId="chart-empty-config">
            Select an <b>X-axis</b> property to group your data, then optionally choose a <b>Y-axis</b> number property
            and aggregation method.
          </Empty>
        ) : data.length === 0 ? (
          <Empty title="No data points to display" testId="chart-empty-points" />
        ) : (
          <Drawing
            type={settings.type}
            data={data}
            colors={COLOR_SCHEMES[settings.scheme]}
            valueName={valueLabel(y, settings.aggregation)}
            categoryName={x?.name ?? 'Category'}
          />
        )}
      </div>
      <div className="flex gap-3 border-t border-ink-100 px-3 py-1 text-xs text-ink-500" data-testid="chart-footer">
        <span>
          {rows.length} {rows.length === 1 ? 'row' : 'rows'}
        </span>
        <span>
          {data.length} {data.length === 1 ? 'data point' : 'data points'}
        </span>
        {y && (
          <span data-testid="chart-total">Total: {formatChartValue(data.reduce((sum, p) => sum + p.value, 0))}</span>
        )}
      </div>
    </div>
  );
}

function Empty({ title, children, testId }: { title: string; children?: React.ReactNode; testId: string }) {
  return (
    <div
      className="flex h-full flex-col items-center justify-center gap-2 p-8 text-center text-ink-500"
      data-testid={testId}
    >
      <BarChart3 size={28} className="text-ink-300" />
      <div className="text-sm font-medium text-ink-700">{title}</div>
      {children && <div className="max-w-sm text-xs">{children}</div>}
    </div>
  );
}

function Toolbar({
  database,
  settings,
  onConfigChange,
}: {
  database: Database;
  settings: ReturnType<typeof chartSettings>;
  onConfigChange(patch: JsonObject): void;
}) {
  const { t } = useTranslation('database');
  const [menu, setMenu] = useState(false);
  const [menuButton, setMenuButton] = useState<HTMLButtonElement | null>(null);
  const numeric = database.properties.filter((p) => p.type === 'number' || p.type === 'formula');
  return (
    <div className="flex flex-wrap items-center gap-2 border-b border-ink-100 px-3 py-1.5" data-testid="chart-toolbar">
      <div className="flex gap-0.5">
        {CHART_TYPES.map((type) => {
          const Icon = TYPE_ICONS[type];
          const label = CHART_TYPE_LABELS[type];
          return (
            <button
              key={type}
              type="button"
              title={label}
              className={`flex items-center gap-1 rounded px-2 py-1 text-xs ${settings.type === type ? 'bg-indigo-50 text-indigo-700' : 'text-ink-600 hover:bg-ink-100'}`}
              onClick={() => onConfigChange({ chart_type: type })}
              data-testid={`chart-type-${type}`}
              aria-pressed={settings.type === type}
            >
              <Icon size={14} />
              <span className="hidden sm:inline">{label}</span>
            </button>
          );
        })}
      </div>
      <label className="flex items-center gap-1 text-xs text-ink-500">
        X
        <select
          className={selectClass}
          value={settings.x ?? ''}
          onChange={(e) =>
            onConfigChange({
              chart_x_property: e.target.value === '' ? (undefined as unknown as null) : e.target.value,
            })
          }
          data-testid="chart-x"
        >
          <option value="">Select...</option>
          {database.properties.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
      </label>
      <label className="flex items-center gap-1 text-xs text-ink-500">
        Y
        <select
          className={selectClass}
          value={settings.y ?? ''}
          onChange={(e) =>
            onConfigChange(yChoicePatch(e.target.value === '' ? null : e.target.value, settings.aggregation))
          }
          data-testid="chart-y"
        >
          <option value="">{t('chart.countRows')}</option>
          {numeric.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
      </label>
      <label className="flex items-center gap-1 text-xs text-ink-500">
        Agg
        <select
          className={selectClass}
          value={settings.aggregation}
          onChange={(e) => onConfigChange({ chart_y_aggregation: e.target.value })}
          data-testid="chart-agg"
        >
          {AGGREGATIONS.map((a) => (
            <option key={a} value={a}>
              {AGGREGATION_LABELS[a]}
            </option>
          ))}
        </select>
      </label>
      <div className="ml-auto">
        <button
          ref={setMenuButton}
          type="button"
          className="rounded p-1 text-ink-500 hover:bg-ink-100"
          onClick={() => setMenu(!menu)}
          data-testid="chart-menu"
        >
          <MoreHorizontal size={14} />
        </button>
        {menu && (
          <FloatingLayer anchor={menuButton} placement="below-end">
            <SchemeMenu
              current={settings.scheme}
              onChoose={(scheme) => onConfigChange({ chart_color_scheme: scheme })}
              onClose={() => setMenu(false)}
            />
          </FloatingLayer>
        )}
      </div>
    </div>
  );
}

/** Legend labels in the text colour: the pale colours of a scheme are for the marks, not for words. */
const legendLabel = (value: string) => <span className="text-ink-700">{value}</span>;

function SchemeMenu({
  current,
  onChoose,
  onClose,
}: {
  current: ColorScheme;
  onChoose(scheme: ColorScheme): void;
  onClose(): void;
}) {
  const ref = usePopoverClose<HTMLDivElement>(onClose);
  return (
    <div
      ref={ref}
      className="w-48 rounded-lg border border-ink-200 bg-white p-1 shadow-elevated"
      data-testid="chart-scheme-menu"
    >
      <div className="px-2 py-1 text-xs font-semibold text-ink-500">Color scheme</div>
      {(Object.keys(COLOR_SCHEMES) as ColorScheme[]).map((scheme) => (
        <button
          key={scheme}
          type="button"
          className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm text-ink-700 hover:bg-ink-50"
          onClick={() => {
            onChoose(scheme);
            onClose();
          }}
        >
          <span className="flex gap-0.5">
            {COLOR_SCHEMES[scheme].slice(0, 5).map((color) => (
              <span key={color} className="h-2.5 w-2.5 rounded-full" style={{ background: color }} />
            ))}
          </span>
          <span className="flex-1">{scheme[0]!.toUpperCase() + scheme.slice(1)}</span>
          {scheme === current && <Check size={14} className="text-indigo-600" />}
        </button>
      ))}
    </div>
  );
}

const tooltipValue = (value: unknown) => (typeof value === 'number' ? formatChartValue(value) : String(value));

function Drawing({
  type,
  data,
  colors,
  valueName,
  categoryName,
}: {
  type: ChartType;
  data: DataPoint[];
  colors: readonly string[];
  valueName: string;
  categoryName: string;
}) {
  const axes = (
    <>
      <CartesianGrid strokeDasharray="3 3" stroke="#e5e7eb" />
      <XAxis
        dataKey="label"
        height={40}
        tick={tick}
        axisLine={axisLine}
        tickLine={false}
        label={{ value: categoryName, position: 'insideBottom', ...axisLabel }}
      />
      <YAxis
        tick={tick}
        axisLine={axisLine}
        tickLine={false}
        label={{ value: valueName, angle: -90, position: 'insideLeft', ...axisLabel }}
      />
      <Tooltip formatter={(value) => [tooltipValue(value), valueName]} />
      <Legend formatter={legendLabel} />
    </>
  );
  const total = data.reduce((sum, p) => sum + p.value, 0);
  return (
    <div className="h-full min-h-[300px] w-full" data-testid={`chart-${type}`}>
      <ResponsiveContainer width="100%" height="100%" minHeight={300}>
        {type === 'bar' ? (
          <BarChart data={data} margin={margin}>
            {axes}
            <Bar dataKey="value" name={valueName} radius={[4, 4, 0, 0]} fill={colors[0]}>
              {data.map((point, i) => (
                <Cell key={point.label} fill={colors[i % colors.length]} />
              ))}
            </Bar>
          </BarChart>
        ) : type === 'line' ? (
          <LineChart data={data} margin={margin}>
            {axes}
            <Line
              type="monotone"
              dataKey="value"
              name={valueName}
              stroke={colors[0]}
              strokeWidth={2}
              dot={{ r: 4 }}
              activeDot={{ r: 6 }}
            />
          </LineChart>
        ) : type === 'area' ? (
          <AreaChart data={data} margin={margin}>
            <defs>
              <linearGradient id="chartAreaGradient" x1="0" y1="0" x2="0" y2="1">
                <stop offset="5%" stopColor={colors[0]} stopOpacity={0.3} />
                <stop offset="95%" stopColor={colors[0]} stopOpacity={0} />
              </linearGradient>
            </defs>
            {axes}
            <Area
              type="monotone"
              dataKey="value"
              name={valueName}
              stroke={colors[0]}
              strokeWidth={2}
              fill="url(#chartAreaGradient)"
            />
          </AreaChart>
        ) : (
          <PieChart margin={margin}>
            <Pie
              data={data}
              dataKey="value"
              nameKey="label"
              cx="50%"
              cy="50%"
              outerRadius="70%"
              innerRadius="35%"
              paddingAngle={2}
              stroke="#ffffff"
              strokeWidth={2}
              label={({ name, value }) => pieLabel(String(name), total === 0 ? 0 : Number(value) / total)}
              labelLine={{ stroke: '#9ca3af', strokeWidth: 1 }}
            >
              {data.map((point, i) => (
                <Cell key={point.label} fill={colors[i % colors.length]} />
              ))}
            </Pie>
            <Tooltip formatter={(value) => [tooltipValue(value), valueName]} />
            <Legend formatter={legendLabel} />
          </PieChart>
        )}
      </ResponsiveContainer>
    </div>
  );
}
